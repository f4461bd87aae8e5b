// One WAV file being written through libsndfile, for the WAV exports: it owns the
// libsndfile handle and the OutputFile (temporary file renamed into place by Finish), and
// refuses to grow past the 32-bit sizes of a WAV header, where libsndfile would quietly
// write a broken one.
#pragma once

#include <string>

#include "host/OutputFile.h"

class WavFile {
public:
    // Format is a libsndfile sub-format (SF_FORMAT_PCM_16, SF_FORMAT_FLOAT);
    // FrameBytes the bytes one frame of all channels takes in the file.
    WavFile(const std::string &Path, int SampleRate, int Channels, int Format, int FrameBytes);
    ~WavFile();
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;

    bool Ready(std::string &Error) const { return Out.Ready(Error); }
    // Frames interleaved samples of all channels.
    void Write(const float *Frames, int Count);
    bool Finish(std::string &Error);

    OutputFile Out;
    void *Sound = nullptr;  // the libsndfile handle (SNDFILE*)
    int FrameBytes;
    long long DataLimit = 0xFFFFFFFFLL - 65536;
    long long DataBytes = 0;
    bool Finished = false;
};
