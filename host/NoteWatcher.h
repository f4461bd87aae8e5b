// Turns one module's two outputs into note events: a note starts when "trigger out"
// rises to 0.01 or more (the level a trigger input reacts to) and ends when it falls
// below; a new frequency while the trigger stays high ends the old note and starts the
// new one. Off events carry the frequency of the note that ends.
#pragma once

#include <functional>
#include <string>

#include "host/BlockSink.h"

struct NoteEvent {
    long long Sample;  // counted from the start of the run; the first sample showing it
    int Module;
    bool On;
    double Frequency;  // Hz, decoded from the pitch convention
};

class NoteWatcher : public BlockSink {
public:
    using ReportFn = std::function<void(const NoteEvent &)>;

    NoteWatcher(int Module, long long FirstSample, ReportFn Report);
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &) override { return true; }

    // The nearest equal-tempered note, such as "A4" for 440 Hz (middle C is C4), or "-"
    // outside MIDI notes 0 to 127.
    static std::string NoteName(double Hz);
    // TIME MODULE on|off FREQUENCY NOTE, time in seconds with six decimals, frequency
    // in Hz with three.
    static std::string Format(const NoteEvent &e, int SampleRate);

    int Module;
    long long Position;
    bool Sounding;
    float Note;        // the raw "note out" value of the sounding note
    double Frequency;  // its frequency
    ReportFn Report;
};
