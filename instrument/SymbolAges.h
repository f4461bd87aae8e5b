// The generation each symbol of one pattern was born in, grown beside its string with the
// same rules, and what the player asks of the notes' ages. A symbol written by rewriting
// step g is g old; "0" before the first step is 0; a symbol that heads no rule (or a rule
// that gives it back unchanged) keeps its age. One byte a symbol, saturating at MostAge, so
// a pattern at the 64 Mi bound carries 64 MiB of ages beside it. Made where patterns are
// made (the worker, restore()), which allocates; the audio side only reads At and Notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "instrument/NoteAges.h"

class LSys;

class SymbolAges {
public:
    static constexpr int MostAge = 255;

    // No symbols: every place reads as age 0.
    SymbolAges() = default;

    // The ages of p's string as grown from "0" by its rules in Generations steps (stopping at
    // a step that changes nothing, as Breed does). A string those steps do not give (a
    // hand-written patch), or one that would outgrow the bound or the work allowed on the
    // way, counts every symbol as one age, 0. Out of memory throws, changing nothing.
    void Derive(const LSys &p, int Generations);
    // Before took its rewriting step number Generation and became After: After's ages, from
    // Was, the ages of Before's string.
    void Grow(const SymbolAges &Was, const LSys &Before, const LSys &After, int Generation);
    // All symbols one age, 0, for a string of Length symbols.
    void Even(std::size_t Length, const LSys &p);
    // Frees the ages.
    void Release();

    // The age of the symbol at Place; 0 outside the string.
    uint8_t At(int Place) const {
        return Place >= 0 && static_cast<std::size_t>(Place) < Ages.size() ? Ages[static_cast<std::size_t>(Place)] : 0;
    }
    std::size_t Size() const { return Ages.size(); }
    const NoteAges &Notes() const { return Histogram; }

private:
    void Count(const LSys &p);

    std::vector<uint8_t> Ages;
    NoteAges Histogram;
};
