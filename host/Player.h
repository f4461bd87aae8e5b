// Plays a rack headless: fills the host's own input signals, runs whole blocks, prints
// every module's note events in time order and feeds one module's outputs to a sink. What
// a run should do comes in RunOptions; the sink comes from the caller, so the player knows
// exports only as a BlockSink.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "host/BlockSink.h"
#include "host/RunOptions.h"

class Rack;
class TavrinPlugin;

class Player {
public:
    // Makes the sink of a run from the module whose outputs it takes and the run's length
    // in samples. May throw HostError when the sink cannot be made.
    using SinkMaker = std::function<std::unique_ptr<BlockSink>(TavrinPlugin &Module, long long TotalSamples)>;

    // Plays R for Options.Seconds rounded up to whole blocks, events to Out. Without a
    // MakeSink nothing is exported. Throws HostError for a bad export module or a sink
    // that cannot be made or finished.
    static void Play(Rack &R, const RunOptions &Options, std::ostream &Out, const SinkMaker &MakeSink);

    static long long BlocksFor(double Seconds, int SampleRate, int BufferSize);
};
