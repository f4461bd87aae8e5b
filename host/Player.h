// Plays a rack headless: fills the host's own input signals, runs whole blocks, prints
// every module's note events in time order and feeds one module's outputs to the export
// sinks. What a run should do comes in PlayOptions.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <string>

#include "host/PlayOptions.h"

class Rack;
class TavrinPlugin;

class Player {
public:
    // The four pattern strings of a module, for the piano roll.
    using PatternFn = std::function<std::array<std::string, 4>(TavrinPlugin &)>;

    // Plays R for Options.Seconds rounded up to whole blocks, events to Out. Throws
    // HostError for a bad export module or a sink that cannot be made or finished.
    static void Play(Rack &R, const PlayOptions &Options, std::ostream &Out, const PatternFn &Patterns);

    static long long BlocksFor(double Seconds, int SampleRate, int BufferSize);
};
