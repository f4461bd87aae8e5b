// One atom:Sequence output port over one block, started only when the block has something
// to send: most blocks send nothing, and an empty sequence is a header written in place,
// without the forge. The host gives the buffer's size in atom.size (header included) and
// may give too little for even an empty sequence: then nothing is written past what it
// gave, a port with room for an atom header is left an empty atom, and every event is
// dropped. The buffer is the host's; the writer keeps only its place in it.
#pragma once

#include <cstdint>

#include <lv2/atom/forge.h>

class SequenceWriter {
public:
    explicit SequenceWriter(LV2_URID_Map *Map) { lv2_atom_forge_init(&Forge, Map); }

    // The block's start: the port (or null) is left an empty sequence.
    void Begin(LV2_Atom_Sequence *p) noexcept {
        Port = p;
        Started = false;
        Capacity = p ? p->atom.size : 0;
        if (Capacity >= sizeof(LV2_Atom_Sequence)) {
            // What the forge's sequence head and its pop leave for no events.
            p->atom = LV2_Atom{sizeof(LV2_Atom_Sequence_Body), Forge.Sequence};
            p->body = LV2_Atom_Sequence_Body{0, 0};
        } else {
            TooSmall();
        }
    }
    // The forge, writing the port's sequence from the first call in a block on; null when
    // the port is not connected or has no room for a sequence. Writes that do not fit fail
    // as the forge's do.
    LV2_Atom_Forge *Open() noexcept {
        if (!Capacity) return nullptr;
        if (!Started) Start();
        return &Forge;
    }
    // The block's end: the sequence started is closed.
    void End() noexcept {
        if (Started) lv2_atom_forge_pop(&Forge, &Frame);
        Started = false;
    }

    LV2_Atom_Forge Forge;
    LV2_Atom_Forge_Frame Frame{};
    LV2_Atom_Sequence *Port = nullptr;
    uint32_t Capacity = 0;  // the buffer's size as the host gave it; 0: none, or no room for a sequence
    bool Started = false;

private:
    void TooSmall() noexcept {
        if (Port && Capacity >= sizeof(LV2_Atom)) Port->atom = LV2_Atom{0, Forge.Sequence};
        Capacity = 0;
    }
    void Start() noexcept;
};
