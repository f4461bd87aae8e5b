// Plays a rack headless: fills the host's own input signals, runs whole blocks, prints
// every module's note events in time order and feeds one module's outputs to the export
// sinks. What a run should do comes in PlayOptions, filled from the command line.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <string>

#include "host/MidiExport.h"
#include "host/PianoRoll.h"
#include "host/WavRender.h"

class Rack;
class TavrinPlugin;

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

class Player {
public:
    // The four pattern strings of a module, for the piano roll.
    using PatternFn = std::function<std::array<std::string, 4>(TavrinPlugin &)>;

    // Plays R for Options.Seconds rounded up to whole blocks, events to Out. Throws
    // HostError for a bad export module or a sink that cannot be made or finished.
    static void Play(Rack &R, const PlayOptions &Options, std::ostream &Out, const PatternFn &Patterns);

    static long long BlocksFor(double Seconds, int SampleRate, int BufferSize);
};
