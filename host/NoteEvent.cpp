/*
 * Formats a note event as one line of text, naming its note through NoteDetector's nearest-note
 * lookup.
 */
#include "host/NoteEvent.h"

#include <cstdio>

#include "host/NoteDetector.h"

std::string NoteEvent::NoteName(double Hz) {
    static const char *const Names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int n = NoteDetector::NearestNote(Hz);
    if (n == NoteDetector::None) return "-";
    // Note 69 gives Names[9] and 69 / 12 - 1 = 4, hence "A4".
    return Names[n % 12] + std::to_string(n / 12 - 1);
}

std::string NoteEvent::Line(int SampleRate) const {
    char Buf[96];
    std::snprintf(Buf, sizeof Buf, "%.6f %d %s %.3f %s", static_cast<double>(Sample) / SampleRate, Module,
                  On ? "on" : "off", Frequency, NoteName(Frequency).c_str());
    return Buf;
}
