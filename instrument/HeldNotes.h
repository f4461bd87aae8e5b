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
    bool Any() const noexcept { return Count > 0; }

    uint64_t Bits[16 * 2] = {};  // two words of 64 notes per channel
    int Count = 0;

private:
    static int Word(int Channel, int Note) { return (Channel & 15) * 2 + ((Note & 127) >> 6); }
    static uint64_t Bit(int Note) { return uint64_t(1) << (Note & 63); }
};
