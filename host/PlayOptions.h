// What one headless run should do: how long, which signals the host feeds in, whether
// note events are printed, which exports to write and the patch to save afterwards.
// Filled from the command line (or a shaping script's play step) and read by the Player.
#pragma once

#include <string>

#include "export/MidiOptions.h"
#include "export/PianoRollOptions.h"
#include "export/WavFormat.h"

struct PlayOptions {
    double Seconds = 8;
    double Trigger = 0;  // seconds between trigger pulses; 0 for no trigger clock
    bool HasNote = false;
    double NoteHz = 0;
    bool Events = true;
    int ExportModule = 0;  // whose outputs the exports take
    std::string Wav;
    WavFormat Format = WavFormat::Pcm16;
    std::string RawWav;
    std::string Midi;
    MidiOptions MidiSettings;
    std::string Png;
    PianoRollOptions PngSize;
    bool Progress = false;
    std::string Save;  // a patch written after playing
};
