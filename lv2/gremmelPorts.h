// Port indices of both gremmel plug-ins: the same index for the same symbol in each, so one
// UI serves both. The MIDI plug-in has ports 0 to 15, the CV plug-in all of them. Sessions
// and presets store the symbols, so indices and symbols stay as they are.
#pragma once

#include <cstdint>

namespace gremmelPorts {

enum : uint32_t {
    MidiIn = 0,
    MidiOut = 1,
    Notify = 2,
    Pattern = 3,
    Speed = 4,
    Mutation = 5,
    NoteCut = 6,
    Push = 7,
    Clear = 8,
    Breed = 9,
    Undo = 10,
    Redo = 11,
    Generations = 12,
    Length = 13,
    Sync = 14,
    Division = 15,
    NoteIn = 16,
    TriggerIn = 17,
    NoteOut = 18,
    TriggerOut = 19,
};

constexpr uint32_t MidiCount = 16;
constexpr uint32_t CvCount = 20;
// The control inputs are the indices Pattern to Redo, then Sync and Division.
constexpr bool IsControlInput(uint32_t p) { return (p >= Pattern && p <= Redo) || p == Sync || p == Division; }

}  // namespace gremmelPorts
