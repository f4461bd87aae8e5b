// Maps the player's note pointer to notes of a key. In a scale the pointer counts degrees:
// entry 60 is the root in the octave of middle C (MIDI 60 to 71) and each entry above or
// below is the next degree up or down, so "+" and "-" move one degree. Notes are then
// folded by octaves into [Low, High]. "Chromatic" on C over the whole MIDI range is the
// module's own table: entry n is MIDI note n. The pointer is taken modulo NoteTableSize as
// the player does, and the four silent entries (128 to 131) stay silent.
// Ranges narrower than an octave: a degree whose pitch class has no copy in the range
// plays the note of the scale in the range nearest to it in pitch class (the lower on a
// tie); a range that holds no note of the scale at all plays the scale's note nearest the
// range, outside it: the key wins over the range. Low above High is the same range swapped.
// Set works out every table at once; the lookups allocate nothing and may run on the
// audio thread, as may Set (some microseconds, no allocation).
#pragma once

#include "module/NoteTable.h"

class Scale {
public:
    // The kinds in the order of their labels; the enumeration values 0 to Kinds - 1.
    enum Kind {
        Chromatic,
        Major,
        Minor,
        HarmonicMinor,
        Dorian,
        Phrygian,
        Lydian,
        Mixolydian,
        Locrian,
        MajorPentatonic,
        MinorPentatonic,
        Blues,
        WholeTone,
        Kinds
    };
    static const char *const Labels[Kinds];
    static const char *const RootLabels[12];
    // What Note gives for a silent entry.
    static constexpr int Silent = -1;

    // Chromatic on C over 0 to 127.
    Scale();
    // A type (a Kind) and Root out of range are clamped, Low and High clamped to 0 to 127.
    void Set(int NewType, int NewRoot, int NewLow, int NewHigh);

    // The MIDI note entry Pointer plays, or Silent.
    int Note(int Pointer) const { return Notes[Index(Pointer)]; }
    // Its frequency in Hz, from the module's note table; 0 for a silent entry.
    float Frequency(int Pointer) const { return Frequencies[Index(Pointer)]; }
    // The entry (0 to 127) whose degree, before folding, is nearest MIDI note m (the lower
    // on a tie): where "!" and a key put the pointer. m is clamped to 0 to 127.
    int Entry(int MidiNote) const;
    // The same for a frequency on "note in": the entry of the nearest MIDI note. Frequencies
    // the module's player would not take either (NoteTable[0] or below, above NoteTable[127],
    // not a number) give Keep. Unlike the module's own lookup, which takes the table interval
    // (NoteTable[j], NoteTable[j + 1]] as j, this is nearest: 440 Hz is A (69), not 68.
    int EntryForFrequency(double Hz, int Keep) const;

    // The pointer's entry in the table: the true remainder, so negative pointers play too.
    static int Index(int Pointer) {
        const int i = Pointer % NoteTableSize;
        return i < 0 ? i + NoteTableSize : i;
    }

    int Type;
    int Root;
    int Low;
    int High;
    // Worked out by Set from the four above.
    signed char Notes[NoteTableSize];
    float Frequencies[NoteTableSize];
    unsigned char Entries[128];

private:
    // The note of entry e before folding.
    int Unfolded(int e) const;
    int Fold(int Note) const;
};
