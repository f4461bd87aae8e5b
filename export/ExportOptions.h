// Which exports one run writes and how: the files, the WAV sample format, the MIDI time
// base, the piano roll's size and the progress bar. SinkSet makes its sinks from these.
#pragma once

#include <string>

#include "export/MidiOptions.h"
#include "export/PianoRollOptions.h"
#include "export/WavFormat.h"

struct ExportOptions {
    std::string Wav;
    WavFormat Format = WavFormat::Pcm16;
    std::string RawWav;
    std::string Midi;
    MidiOptions MidiSettings;
    std::string Png;
    PianoRollOptions PngSize;
    bool Progress = false;

    // Whether the run exports anything at all (a progress bar alone counts).
    bool Any() const { return !Wav.empty() || !RawWav.empty() || !Midi.empty() || !Png.empty() || Progress; }
};
