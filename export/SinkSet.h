// The export sinks of one run, made from the export options, each fed every block of the
// export module's two outputs: itself the one sink the Player is handed. Owns the sinks; a
// sink that is never finished removes its temporary file when the set is destroyed.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/BlockSink.h"

struct ExportOptions;

class SinkSet : public BlockSink {
public:
    // Throws HostError when a sink cannot write its file at all, before anything runs.
    SinkSet(const ExportOptions &Options, int SampleRate, long long TotalSamples,
            const std::array<std::string, 4> *Patterns);

    void Write(const float *noteOut, const float *trigOut, int n) override {
        for (auto &s : Sinks) s->Write(noteOut, trigOut, n);
    }
    // Finishes every sink; false with the first failure in Error.
    bool Finish(std::string &Error) override;

    std::vector<std::unique_ptr<BlockSink>> Sinks;
};
