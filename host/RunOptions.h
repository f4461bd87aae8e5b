// What the Player does in one headless run: how long, which signals the host feeds in,
// whether note events are printed, whose outputs a sink takes and the patch to save
// afterwards. What is exported is the sink's business, not the player's.
#pragma once

#include <string>

struct RunOptions {
    double Seconds = 8;
    double Trigger = 0;  // seconds between trigger pulses; 0 for no trigger clock
    bool HasNote = false;
    double NoteHz = 0;
    bool Events = true;
    int ExportModule = 0;  // whose outputs the sink takes
    std::string Save;      // a patch written after playing
};
