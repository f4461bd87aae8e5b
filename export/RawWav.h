// A BlockSink that writes the module's two outputs unchanged as a 2-channel 32-bit float
// WAV file: channel 1 "note out", channel 2 "trigger out", bit for bit as written.
#pragma once

#include <string>
#include <vector>

#include "export/WavFile.h"
#include "host/BlockSink.h"

class RawWav : public BlockSink {
public:
    RawWav(const std::string &Path, int SampleRate);

    bool Ready(std::string &Error) const { return File.Ready(Error); }
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &Error) override { return File.Finish(Error); }

    WavFile File;
    std::vector<float> Interleaved;  // one block, both channels, grown once
};
