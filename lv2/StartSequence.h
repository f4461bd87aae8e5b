// The start of a block on an atom:Sequence output port. The host gives the buffer's size
// in atom.size (header included) and may give too little for even an empty sequence: then
// the forge gets no room at all, so nothing is written past what the host gave, and a port
// with room for an atom header is left an empty sequence (size 0) in place of its chunk.
#pragma once

#include <cstdint>

#include <lv2/atom/forge.h>

// Whether the sequence was started in Frame; either way the block's writes go through f
// and Frame is popped at its end as usual.
inline bool StartSequence(LV2_Atom_Forge &f, LV2_Atom_Forge_Frame &Frame, LV2_Atom_Sequence *Port) {
    const uint32_t Capacity = Port->atom.size;
    if (Capacity >= sizeof(LV2_Atom_Sequence)) {
        lv2_atom_forge_set_buffer(&f, reinterpret_cast<uint8_t *>(Port), Capacity);
        return lv2_atom_forge_sequence_head(&f, &Frame, 0) != 0;
    }
    if (Capacity >= sizeof(LV2_Atom)) Port->atom = LV2_Atom{0, f.Sequence};
    lv2_atom_forge_set_buffer(&f, reinterpret_cast<uint8_t *>(Port), 0);
    Frame.parent = nullptr;
    Frame.ref = 0;
    return false;
}
