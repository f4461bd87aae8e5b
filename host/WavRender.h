// A BlockSink that plays the module's outputs through a Voice and writes the sound as a
// mono WAV file (libsndfile), 16-bit or 32-bit float, at the render's sample rate. It owns
// its voice, its libsndfile handle and the temporary file that Finish puts in place.
#pragma once

#include <string>
#include <vector>

#include "host/BlockSink.h"
#include "host/ExportFile.h"
#include "host/Voice.h"

enum class WavFormat { Pcm16, Float };

struct WavOptions {
    WavFormat Format = WavFormat::Pcm16;
    VoiceOptions Sound;
};

class WavRender : public BlockSink {
public:
    WavRender(const std::string &Path, int SampleRate, const WavOptions &Options = WavOptions());
    ~WavRender() override;

    // False with a one-line reason when the file cannot be written at all; check before
    // rendering so a long run is not wasted.
    bool Ready(std::string &Error) const;
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &Error) override;

    ExportFile Out;
    Voice Player;
    void *Sound = nullptr;          // the libsndfile handle (SNDFILE*)
    std::vector<float> Scratch;     // one block of voice output, grown once
    int FrameBytes;                 // bytes of one sample in the file
    // libsndfile would quietly write a broken header past the 32-bit sizes of a WAV
    // file, so the render fails there instead.
    long long DataLimit = 0xFFFFFFFFLL - 65536;
    long long DataBytes = 0;
    bool Finished = false;
};
