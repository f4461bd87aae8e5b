// How many of a pattern's notes (its "O" symbols) were born in each generation, and the
// arithmetic the player does with a note's age: whether `density` keeps it, and what
// `accent` and `spread` make of its velocity. Plain numbers, worked out in the worker once
// a pattern is made, so each decision in run() is a few operations; allocates nothing.
#pragma once

#include <cstdint>

class NoteAges {
public:
    NoteAges() { Clear(); }
    void Clear();
    // One more note of age Age; Done once all are added, before the questions below.
    void Add(uint8_t Age, uint32_t Notes = 1) { Count[Age] += Notes; }
    void Done();

    uint32_t Total() const { return Notes; }
    uint8_t Oldest() const { return First; }
    uint8_t Youngest() const { return Last; }

    // A note's fixed rank among the notes of its generation, from its place in the pattern
    // and the seed: the same place and seed always give the same rank; Stream keeps the
    // ranks of different questions apart.
    static uint32_t Rank(uint64_t Seed, int Place, uint32_t Stream);
    // Whether a note of age Age and rank Rank plays at Density percent (0 to 100): the notes
    // drop youngest first, within one generation by rank, so a lower density drops a
    // superset and 100 drops none.
    bool Keeps(uint8_t Age, uint32_t Rank, int Density) const;
    // A note's velocity: Base, plus Accent (0 to 127) in full for the oldest notes down to
    // none for the youngest (in full for all when they are one age), moved by up to Spread
    // either way by Rank, within 1 to 127.
    int Velocity(int Base, uint8_t Age, int Accent, int Spread, uint32_t Rank) const;

private:
    uint32_t Count[256];
    // Notes older than each age.
    uint32_t Before[256];
    uint32_t Notes;
    uint8_t First, Last;
};
