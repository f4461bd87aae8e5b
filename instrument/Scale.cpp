#include "instrument/Scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct Steps {
    int Count;
    int Semitones[12];
};

// Semitones above the root of each degree, in the order of the kinds.
constexpr Steps Degrees[Scale::Kinds] = {
    {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {7, {0, 2, 4, 5, 7, 9, 11}},
    {7, {0, 2, 3, 5, 7, 8, 10}},
    {7, {0, 2, 3, 5, 7, 8, 11}},
    {7, {0, 2, 3, 5, 7, 9, 10}},
    {7, {0, 1, 3, 5, 7, 8, 10}},
    {7, {0, 2, 4, 6, 7, 9, 11}},
    {7, {0, 2, 4, 5, 7, 9, 10}},
    {7, {0, 1, 3, 5, 6, 8, 10}},
    {5, {0, 2, 4, 7, 9}},
    {5, {0, 3, 5, 7, 10}},
    {6, {0, 3, 5, 6, 7, 10}},
    {6, {0, 2, 4, 6, 8, 10}},
};

constexpr int MiddleC = 60;
constexpr int TopNote = 127;

int FloorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int Mod(int a, int b) { return a - FloorDiv(a, b) * b; }

// Distance of two pitch classes round the octave.
int ClassDistance(int a, int b) {
    const int d = Mod(a - b, 12);
    return std::min(d, 12 - d);
}

}  // namespace

const char *const Scale::Labels[Scale::Kinds] = {
    "Chromatic",        "Major",  "Minor",      "Harmonic minor", "Dorian",
    "Phrygian",         "Lydian", "Mixolydian", "Locrian",        "Major pentatonic",
    "Minor pentatonic", "Blues",  "Whole tone",
};

const char *const Scale::RootLabels[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

Scale::Scale() : Type(-1), Root(0), Low(0), High(0) { Set(Chromatic, 0, 0, TopNote); }

void Scale::Set(int NewType, int NewRoot, int NewLow, int NewHigh) {
    NewType = std::clamp(NewType, 0, Kinds - 1);
    NewRoot = std::clamp(NewRoot, 0, 11);
    NewLow = std::clamp(NewLow, 0, TopNote);
    NewHigh = std::clamp(NewHigh, 0, TopNote);
    if (NewLow > NewHigh) std::swap(NewLow, NewHigh);
    if (NewType == Type && NewRoot == Root && NewLow == Low && NewHigh == High) return;
    Type = NewType;
    Root = NewRoot;
    Low = NewLow;
    High = NewHigh;

    for (int e = 0; e < NoteTableSize; ++e) {
        if (e > TopNote) {
            Notes[e] = Silent;
            Frequencies[e] = 0.0f;
            continue;
        }
        const int n = Fold(Unfolded(e));
        Notes[e] = static_cast<signed char>(n);
        Frequencies[e] = NoteTable[n];
    }
    // Unfolded rises with e, so the nearest entry only moves up as m does.
    int e = 0;
    for (int m = 0; m <= TopNote; ++m) {
        while (e < TopNote && std::abs(Unfolded(e + 1) - m) < std::abs(Unfolded(e) - m)) ++e;
        Entries[m] = static_cast<unsigned char>(e);
    }
}

int Scale::Entry(int MidiNote) const { return Entries[std::clamp(MidiNote, 0, TopNote)]; }

int Scale::EntryForFrequency(double Hz, int Keep) const {
    if (!(Hz > NoteTable[0] && Hz <= NoteTable[TopNote])) return Keep;
    return Entry(static_cast<int>(std::lround(69.0 + 12.0 * std::log2(Hz / 440.0))));
}

int Scale::Unfolded(int e) const {
    const Steps &s = Degrees[Type];
    const int d = e - MiddleC;
    return MiddleC + Root + 12 * FloorDiv(d, s.Count) + s.Semitones[Mod(d, s.Count)];
}

int Scale::Fold(int n) const {
    // Its own pitch class in the range, by the fewest octaves.
    if (n < Low) n += 12 * FloorDiv(Low - n + 11, 12);
    if (n > High) n -= 12 * FloorDiv(n - High + 11, 12);
    if (n >= Low && n <= High) return n;

    const Steps &s = Degrees[Type];
    auto InScale = [&](int v) {
        for (int i = 0; i < s.Count; ++i)
            if (Mod(v - Root, 12) == s.Semitones[i]) return true;
        return false;
    };
    // The range misses that pitch class: the scale's note in it nearest in pitch class.
    int Best = -1;
    for (int v = Low; v <= High; ++v)
        if (InScale(v) && (Best < 0 || ClassDistance(v, n) < ClassDistance(Best, n))) Best = v;
    if (Best >= 0) return Best;
    // No note of the scale in the range: the nearest outside it, the lower on a tie.
    for (int d = 1;; ++d) {
        if (Low - d >= 0 && InScale(Low - d)) return Low - d;
        if (High + d <= TopNote && InScale(High + d)) return High + d;
    }
}
