// A BlockSink that plays the module's outputs through a Voice and writes the sound as a
// mono WAV file (libsndfile), 16-bit or 32-bit float, at the render's sample rate. It owns
// its voice and the file that Finish puts in place.
#pragma once

#include <string>
#include <vector>

#include "export/Voice.h"
#include "export/WavFile.h"
#include "export/WavFormat.h"
#include "host/BlockSink.h"

struct WavOptions {
    WavFormat Format = WavFormat::Pcm16;
    VoiceOptions Sound;
};

class WavRender : public BlockSink {
public:
    WavRender(const std::string &Path, int SampleRate, const WavOptions &Options = WavOptions());

    // False with a one-line reason when the file cannot be written at all; check before
    // rendering so a long run is not wasted.
    bool Ready(std::string &Error) const { return File.Ready(Error); }
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &Error) override { return File.Finish(Error); }

    WavFile File;
    Voice Player;
    std::vector<float> Scratch;  // one block of voice output, grown once
};
