// A random source with its own state: xoshiro256** (Blackman and Vigna), four 64-bit words.
// A plug-in instance owns one, so its patterns never move the process's rand() sequence,
// and keeps its state as a short text in its saved state, so a reopened session draws the
// very numbers the saved one would have drawn next. A plain value: copying it copies the
// sequence. Drawing allocates nothing; seeding from entropy may block at boot, so it
// belongs off the audio thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lsys/RandomSource.h"

class Xoshiro256 : public RandomSource {
public:
    // The state grown from one number by SplitMix64, the seeding its authors advise.
    explicit Xoshiro256(uint64_t Seed);
    // Seeded from the system's entropy (getrandom), so no two instances share a sequence.
    static Xoshiro256 FromEntropy();

    uint64_t Next();
    // Unbiased: a multiply-and-shift of 32 random bits, redrawn in the few cases that
    // would favour some numbers.
    int Draw(int Bound) override;

    // "xoshiro256** " and the four words as 16 hexadecimal digits each, space-separated
    // (a new string: for saving, not for the audio thread).
    std::string ToText() const;
    // Takes exactly that form (either case of hex digit) and nothing else. An all-zero
    // state, on which the generator would stay, is refused too; a refused text changes nothing.
    bool FromText(std::string_view Text);

    static constexpr std::string_view Tag = "xoshiro256** ";

    uint64_t State[4];
};
