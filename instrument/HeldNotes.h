// The MIDI notes held down on the plug-in's MIDI input, per channel and note, so the
// trigger can stay high while any key is down. Fixed size: run() allocates nothing.
#pragma once

#include <cstdint>

class HeldNotes {
public:
    void On(int Channel, int Note) noexcept {
        uint64_t &w = Bits[Word(Channel, Note)];
        const uint64_t b = Bit(Note);
        if (!(w & b)) ++Count;
        w |= b;
    }
    void Off(int Channel, int Note) noexcept {
        uint64_t &w = Bits[Word(Channel, Note)];
        const uint64_t b = Bit(Note);
        if (w & b) --Count;
        w &= ~b;
    }
    void Clear() noexcept {
        for (uint64_t &w : Bits) w = 0;
        Count = 0;
    }
    // Only Channel is heard from now on (1 to 16; 0: every channel): the keys held on the
    // others are let go, since their note-offs will not be heard.
    void Only(int Channel) noexcept {
        if (Channel < 1 || Channel > 16) return;
        Count = 0;
        for (int w = 0; w < Words; ++w) {
            if (w / 2 != Channel - 1) Bits[w] = 0;
            Count += __builtin_popcountll(Bits[w]);
        }
    }
    bool Any() const noexcept { return Count > 0; }

private:
    static constexpr int Words = 16 * 2;  // two words of 64 notes per channel
    static int Word(int Channel, int Note) { return (Channel & 15) * 2 + ((Note & 127) >> 6); }
    static uint64_t Bit(int Note) { return uint64_t(1) << (Note & 63); }

    uint64_t Bits[Words] = {};
    int Count = 0;
};
