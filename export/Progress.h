// A BlockSink that shows how far a render has got as a one-line bar on a terminal. It
// stays quiet when its descriptor is not a terminal, and it only appears once the render
// has run for Delay seconds, so short renders print nothing. It writes no file.
#pragma once

#include <chrono>
#include <string>

#include "host/BlockSink.h"

struct ProgressOptions {
    int Fd = 2;          // where the bar goes (stderr)
    double Delay = 1.0;  // seconds of rendering before the bar appears
    int BarWidth = 30;   // characters between the brackets
};

class Progress : public BlockSink {
public:
    // TotalSamples is the render's length; SampleRate turns it into seconds for the text.
    Progress(long long TotalSamples, int SampleRate, const ProgressOptions &Options = ProgressOptions());

    void Write(const float *noteOut, const float *trigOut, int n) override;
    // Ends the bar's line if one was shown; never fails.
    bool Finish(std::string &Error) override;

    // The bar's text for Done of Total samples, without the leading carriage return.
    std::string Line(long long Done) const;

    long long Total;
    int SampleRate;
    ProgressOptions Options;
    bool Terminal;  // isatty(Options.Fd), taken once
    bool Shown = false;
    long long Done = 0;
    int LastPermille = -1;  // last drawn state, so the bar redraws only on change
    std::chrono::steady_clock::time_point Start;
};
