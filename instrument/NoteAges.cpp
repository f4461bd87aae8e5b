#include "instrument/NoteAges.h"

#include <algorithm>
#include <iterator>

void NoteAges::Clear() {
    std::fill(std::begin(Count), std::end(Count), 0u);
    std::fill(std::begin(Before), std::end(Before), 0u);
    Notes = 0;
    First = Last = 0;
}

void NoteAges::Done() {
    uint32_t Sum = 0;
    bool Any = false;
    for (int a = 0; a < 256; ++a) {
        Before[a] = Sum;
        Sum += Count[a];
        if (Count[a] == 0) continue;
        if (!Any) First = static_cast<uint8_t>(a);
        Last = static_cast<uint8_t>(a);
        Any = true;
    }
    Notes = Sum;
}

uint32_t NoteAges::Rank(uint64_t Seed, int Place, uint32_t Stream) {
    // SplitMix64's finaliser over seed, place and stream: every bit of each moves the rank.
    uint64_t z = Seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(Place)) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(Stream) << 32);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

bool NoteAges::Keeps(uint8_t Age, uint32_t Rank, int Density) const {
    if (Density >= 100) return true;
    if (Density <= 0) return false;
    // The note's place in the order oldest first, its generation's notes spread by rank over
    // their share; it plays when that place lies within the share of notes kept. (An age no
    // note has counts as the oldest: nothing to compare it with.)
    const uint64_t Place =
        Count[Age] ? static_cast<uint64_t>(Before[Age]) * 100 + ((static_cast<uint64_t>(Rank) * Count[Age]) >> 32) * 100
                   : 0;
    return Place < static_cast<uint64_t>(Notes) * static_cast<uint64_t>(Density);
}

int NoteAges::Velocity(int Base, uint8_t Age, int Accent, int Spread, uint32_t Rank) const {
    int v = Base;
    if (Accent > 0) {
        const int Span = Last - First, Younger = std::clamp(static_cast<int>(Age) - First, 0, Span);
        // Rounded to the nearest: the oldest get Accent, the youngest 0.
        v += Span == 0 ? Accent : (Accent * (Span - Younger) * 2 + Span) / (2 * Span);
        v = std::min(v, 127);
    }
    if (Spread > 0) v += static_cast<int>(static_cast<uint64_t>(Rank) * (2 * Spread + 1) >> 32) - Spread;
    return std::clamp(v, 1, 127);
}
