#include "instrument/KeyShift.h"

#include <algorithm>

#include "module/NoteTable.h"

int KeyShift::Fold(int Midi) {
    while (Midi < 0) Midi += 12;
    while (Midi > 127) Midi -= 12;
    return Midi;
}

int KeyShift::Nearest(float Hz) {
    // Among the table's 128 notes, which rise strictly; the lower on a tie.
    const float *End = NoteTable + 128;
    const float *Above = std::lower_bound(NoteTable, End, Hz);
    const int Note = static_cast<int>(Above - NoteTable);
    return Above == End || (Above != NoteTable && Hz - Above[-1] <= *Above - Hz) ? Note - 1 : Note;
}

float KeyShift::Moved(float Hz) const { return NoteTable[Move(Nearest(Hz))]; }
