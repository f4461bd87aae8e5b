/*
 * Maps a frequency to its MIDI note and forgets the sounding note without reporting it.
 */
#include "host/NoteDetector.h"

#include <cmath>

void NoteDetector::Reset() {
    Sounding = false;
    Note = None;
}

int NoteDetector::NearestNote(double Hz) {
    // The negated test also turns away NaN.
    if (!(Hz > 0.0)) return None;
    const double n = std::round(69.0 + 12.0 * std::log2(Hz / 440.0));
    if (!(n >= 0.0 && n <= 127.0)) return None;
    return int(n);
}
