/*
 * Opens the port's sequence in the forge, over the empty one Begin() wrote.
 */
#include "lv2/dsp/SequenceWriter.h"

void SequenceWriter::Start() noexcept {
    Started = true;
    lv2_atom_forge_set_buffer(&Forge, reinterpret_cast<uint8_t *>(Port), Capacity);
    lv2_atom_forge_sequence_head(&Forge, &Frame, 0);
}
