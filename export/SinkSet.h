// The export sinks of one run, made from the play options, each fed every block of the
// export module's two outputs. Owns the sinks; a sink that is never finished removes its
// temporary file when the set is destroyed.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/BlockSink.h"

struct PlayOptions;

class SinkSet {
public:
    // Throws HostError when a sink cannot write its file at all, before anything runs.
    SinkSet(const PlayOptions &Options, int SampleRate, long long TotalSamples,
            const std::array<std::string, 4> *Patterns);

    void Write(const float *noteOut, const float *trigOut, int n) {
        for (auto &s : Sinks) s->Write(noteOut, trigOut, n);
    }
    // Finishes every sink; throws HostError with the first failure.
    void Finish();
    bool Empty() const { return Sinks.empty(); }

    std::vector<std::unique_ptr<BlockSink>> Sinks;
};
