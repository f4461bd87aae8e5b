/*
 * Compares each sample pair with the note held from earlier samples and reports offs and ons
 * through the callback as they occur. The held note and the position carry over between Write
 * calls, so a block boundary does not split a note.
 */
#include "host/NoteWatcher.h"

#include <cmath>
#include <cstdio>

#include "framework/TavrinPlugin.h"

NoteWatcher::NoteWatcher(int M, long long FirstSample, ReportFn R)
    : Module(M), Position(FirstSample), Sounding(false), Note(0), Frequency(0), Report(std::move(R)) {}

void NoteWatcher::Write(const float *noteOut, const float *trigOut, int n) {
    for (int i = 0; i < n; i++) {
        bool High = trigOut[i] >= 0.01f;
        long long s = Position + i;
        // A pitch change under a high trigger passes both tests: this one reports the off and
        // clears Sounding, then the next reports the on at the same sample.
        if (Sounding && (!High || noteOut[i] != Note)) {
            Report(NoteEvent{s, Module, false, Frequency});
            Sounding = false;
        }
        if (High && !Sounding) {
            Sounding = true;
            Note = noteOut[i];
            Frequency = TavrinPlugin::DecodePitch(Note);
            Report(NoteEvent{s, Module, true, Frequency});
        }
    }
    Position += n;
}

std::string NoteWatcher::NoteName(double Hz) {
    static const char *const Names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Written negated so that NaN is also turned away before log2.
    if (!(Hz > 0)) return "-";
    double n = std::round(69 + 12 * std::log2(Hz / 440.0));
    if (n < 0 || n > 127) return "-";
    int k = static_cast<int>(n);
    return Names[k % 12] + std::to_string(k / 12 - 1);
}

std::string NoteWatcher::Format(const NoteEvent &e, int SampleRate) {
    char Buf[96];
    std::snprintf(Buf, sizeof Buf, "%.6f %d %s %.3f %s", static_cast<double>(e.Sample) / SampleRate, e.Module,
                  e.On ? "on" : "off", e.Frequency, NoteName(e.Frequency).c_str());
    return Buf;
}
