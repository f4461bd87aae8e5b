#include "host/NoteTracker.h"

#include <cmath>

int NoteTracker::NearestNote(double f) {
    if (!(f > 0.0)) return None;  // 0 Hz, and anything that is not a frequency at all
    double Note = std::round(69.0 + 12.0 * std::log2(f / 440.0));
    if (!(Note >= 0.0 && Note <= 127.0)) return None;
    return int(Note);
}
