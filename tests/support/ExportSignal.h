// Synthetic module outputs for the export tests: notes laid out by sample position and
// encoded as the module encodes them, a scratch directory, and a way to run the real
// command-line tools (soxi, sox, midicsv, timidity, identify) on what the sinks wrote.
#pragma once

#include <string>
#include <vector>

#include "host/BlockSink.h"

struct SynthNote {
    long long Start, End;  // samples [Start, End) with "trigger out" at 1.0
    double Hz;
};

struct SynthSignal {
    std::vector<float> Note, Trig;  // "note out" and "trigger out"
};

// The module's pitch encoding of a frequency.
float EncodePitch(double Hz);
// Length samples of both outputs with the given notes. Between notes "note out" keeps the
// last frequency, or drops to 0 Hz with Cut, as the module does with its note cut.
SynthSignal MakeSignal(long long Length, const std::vector<SynthNote> &Notes, bool Cut = false);
// Writes the signal to the sink in blocks of Block samples (the last one shorter).
void Feed(BlockSink &Sink, const SynthSignal &s, int Block);

// A fresh empty directory, removed with everything in it when the object goes.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::string operator/(const std::string &Name) const { return Path + "/" + Name; }
    // Names of the entries, sorted, without "." and "..".
    std::vector<std::string> Entries() const;
    std::string Path;
};

// Runs a shell command through HostProcess (so within its time limit); returns its
// standard output and error together, and its exit status (or 128 + signal) in Status.
std::string RunCommand(const std::string &Command, int &Status);
