/*
 * Produces random numbers from four words of state and converts that state to and from text. Both
 * ways of seeding run through SplitMix64, one from a single number and one from system entropy.
 * Draw scales the upper half of each Next result into the wanted range, and each Next call
 * advances the state, so a redraw also moves the sequence on.
 */
#include "lsys/Xoshiro256.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

namespace {

// k must lie in 1 to 63, since a shift by 64 is undefined.
uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Advances x as well as returning a mixed word, so repeated calls on one variable give a sequence.
uint64_t SplitMix64(uint64_t &x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Fills Out from getrandom; false when the system offers none (old kernels, filters).
bool SystemEntropy(unsigned char *Out, std::size_t Size) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // continues until Out is full.
    while (Size > 0) {
        const ssize_t n = getrandom(Out, Size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Out += n;
        Size -= static_cast<std::size_t>(n);
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Xoshiro256::Xoshiro256(uint64_t Seed) : State{} {
    for (uint64_t &w : State) w = SplitMix64(Seed);
}

Xoshiro256 Xoshiro256::FromEntropy() {
    Xoshiro256 g(0);
    unsigned char Bytes[sizeof g.State];
    uint64_t Words[4] = {};
    if (SystemEntropy(Bytes, sizeof Bytes)) {
        for (std::size_t i = 0; i < sizeof Bytes; ++i) Words[i / 8] = (Words[i / 8] << 8) | Bytes[i];
    } else {
        std::random_device Device;
        for (uint64_t &w : Words) w = (static_cast<uint64_t>(Device()) << 32) | Device();
    }
    // Through SplitMix64, so even a weak or zero entropy word gives a usable state.
    uint64_t Mix = 0;
    // Mix carries over from word to word, so each state word depends on all the entropy words read
    // up to it.
    for (int i = 0; i < 4; ++i) {
        Mix ^= Words[i];
        g.State[i] = SplitMix64(Mix);
    }
    return g;
}

uint64_t Xoshiro256::Next() {
    const uint64_t Result = RotateLeft(State[1] * 5, 7) * 9;
    // Taken before State[1] changes below; the order of these updates defines the sequence, and
    // saved states rely on it.
    const uint64_t t = State[1] << 17;
    State[2] ^= State[0];
    State[3] ^= State[1];
    State[1] ^= State[2];
    State[0] ^= State[3];
    State[2] ^= t;
    State[3] = RotateLeft(State[3], 45);
    return Result;
}

int Xoshiro256::Draw(int Bound) {
    const uint32_t b = static_cast<uint32_t>(Bound);
    // The high half of the product is the result and the low half decides on a redraw. With Bound
    // 10, the 32-bit value 0x80000001 gives 5 * 2^32 + 10, so 5 is returned.
    uint64_t m = (Next() >> 32) * b;
    if (static_cast<uint32_t>(m) < b) {
        // Below this many low values, some results would come once more than others.
        const uint32_t Threshold = (0u - b) % b;
        while (static_cast<uint32_t>(m) < Threshold) m = (Next() >> 32) * b;
    }
    return static_cast<int>(m >> 32);
}

std::string Xoshiro256::ToText() const {
    static const char Digits[] = "0123456789abcdef";
    std::string Text(Tag);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) Text += ' ';
        for (int shift = 60; shift >= 0; shift -= 4) Text += Digits[(State[i] >> shift) & 0xF];
    }
    return Text;
}

bool Xoshiro256::FromText(std::string_view Text) {
    constexpr std::size_t Words = 4, Digits = 16;
    // The tag's 13 characters, 64 digits and 3 spaces make exactly 80, which keeps every Text[p++]
    // below in range.
    if (Text.size() != Tag.size() + Words * Digits + (Words - 1) || Text.substr(0, Tag.size()) != Tag) return false;
    uint64_t Read[Words] = {};
    std::size_t p = Tag.size();
    for (std::size_t i = 0; i < Words; ++i) {
        if (i > 0 && Text[p++] != ' ') return false;
        for (std::size_t d = 0; d < Digits; ++d) {
            const int v = HexValue(Text[p++]);
            if (v < 0) return false;
            Read[i] = (Read[i] << 4) | static_cast<uint64_t>(v);
        }
    }
    if ((Read[0] | Read[1] | Read[2] | Read[3]) == 0) return false;
    for (std::size_t i = 0; i < Words; ++i) State[i] = Read[i];
    return true;
}
