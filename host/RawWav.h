// A BlockSink that writes the module's two outputs unchanged as a 2-channel 32-bit float
// WAV file: channel 1 "note out", channel 2 "trigger out", bit for bit as written. It owns
// its libsndfile handle and the temporary file that Finish puts in place.
#pragma once

#include <string>
#include <vector>

#include "host/BlockSink.h"
#include "host/ExportFile.h"

class RawWav : public BlockSink {
public:
    RawWav(const std::string &Path, int SampleRate);
    ~RawWav() override;

    bool Ready(std::string &Error) const;
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &Error) override;

    ExportFile Out;
    void *Sound = nullptr;             // the libsndfile handle (SNDFILE*)
    std::vector<float> Interleaved;    // one block, both channels, grown once
    // libsndfile would quietly write a broken header past the 32-bit sizes of a WAV
    // file, so the export fails there instead.
    long long DataLimit = 0xFFFFFFFFLL - 65536;
    long long DataBytes = 0;
    bool Finished = false;
};
