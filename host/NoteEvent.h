// One note event that gremmel-host prints: a note of one module starting or ending, as
// the NoteDetector found it, and the line it is printed as.
#pragma once

#include <string>

struct NoteEvent {
    long long Sample;  // counted from the start of the run; the first sample showing it
    int Module;
    bool On;
    double Frequency;  // Hz; an off carries the frequency of the note it ends

    // TIME MODULE on|off FREQUENCY NOTE: time in seconds with six decimals, frequency in
    // Hz with three.
    std::string Line(int SampleRate) const;
    // The nearest equal-tempered note, such as "A4" for 440 Hz (middle C is C4), or "-"
    // for 0 Hz and outside MIDI notes 0 to 127.
    static std::string NoteName(double Hz);
};
