// The size of a piano roll picture, apart from the export so that play options can carry it.
#pragma once

struct PianoRollOptions {
    int Width = 1200;
    int Height = 480;
};
