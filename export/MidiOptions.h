// How a MIDI export counts time, apart from the export so that play options can carry it.
#pragma once

struct MidiOptions {
    int Ppq = 480;  // ticks per quarter note, 1..32767
    int Bpm = 120;  // quarter notes per minute, 4..60000000 (the tempo event's range)
};
