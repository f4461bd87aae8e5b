/*
 * Counts the samples of each block and redraws a text bar on the terminal when the count has moved
 * by a per mille. Write decides whether to draw, Line builds the text, and Finish draws the last
 * state and ends the line.
 */
#include "export/Progress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

Progress::Progress(long long TotalSamples, int Rate, const ProgressOptions &o)
    : Total(TotalSamples), SampleRate(Rate), Options(o), Terminal(isatty(o.Fd) == 1),
      Start(std::chrono::steady_clock::now()) {}

std::string Progress::Line(long long d) const {
    double Part = Total > 0 ? double(std::min(std::max(d, 0LL), Total)) / double(Total) : 1.0;
    // With 24000 of 96000 samples, 0.25 * 30 gives 7 marks and 23 dashes. Part is clamped to 0..1,
    // which keeps both counts from going negative.
    int Filled = int(Part * Options.BarWidth);
    std::string Bar(size_t(Filled), '#');
    Bar.append(size_t(Options.BarWidth - Filled), '-');
    char Tail[96];
    double Rate = SampleRate > 0 ? SampleRate : 1;
    std::snprintf(Tail, sizeof Tail, "] %3d%%  %.1f of %.1f s", int(Part * 100.0), double(d) / Rate,
                  double(Total) / Rate);
    return "rendering [" + Bar + Tail;
}

void Progress::Write(const float *, const float *, int n) {
    if (n > 0) Done += n;
    if (!Terminal) return;
    // Per mille rather than per cent, so a long render visibly moves; redrawing only on a
    // change keeps the terminal traffic to a thousand short writes at most.
    int Permille = Total > 0 ? int(std::min(Done, Total) * 1000 / Total) : 1000;
    if (Permille == LastPermille) return;
    if (!Shown) {
        std::chrono::duration<double> Running = std::chrono::steady_clock::now() - Start;
        // LastPermille is left alone here, so the first block after the delay draws at once.
        if (Running.count() < Options.Delay) return;
        Shown = true;
    }
    LastPermille = Permille;
    std::string Text = "\r" + Line(Done);
    ssize_t Ignored = ::write(Options.Fd, Text.data(), Text.size());
    (void)Ignored;
}

bool Progress::Finish(std::string &) {
    if (Shown) {
        std::string Text = "\r" + Line(Done) + "\n";
        ssize_t Ignored = ::write(Options.Fd, Text.data(), Text.size());
        (void)Ignored;
        // Makes a second Finish print nothing.
        Shown = false;
    }
    return true;
}
