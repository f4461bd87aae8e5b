// Port indices of both gremmel plug-ins: the same index for the same symbol in each, so one
// UI serves both. The MIDI plug-in has ports 0 to 15, the CV plug-in 0 to 19; the ports
// both gained later follow each one's own (Extra), and the CV plug-in's own later ones come
// last. Sessions and presets store the symbols, so indices and symbols stay as they are.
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

// The k-th port both plug-ins gained later: 16 + k on the MIDI plug-in, 20 + k on the CV one.
enum : uint32_t {
    MidiInChannel = 8,  // the channel MIDI control and notes are heard on: 0 all, 1 to 16
    Refused = 9,        // output: refusals since instantiation
    Extras = 10,
};
constexpr uint32_t Extra(uint32_t k, bool Cv) { return (Cv ? 20u : 16u) + k; }

// The CV plug-in's own, after the extras: the played note in volts per octave.
constexpr uint32_t PitchOut = Extra(Extras, true);

constexpr uint32_t MidiCount = Extra(Extras, false);
constexpr uint32_t CvCount = PitchOut + 1;
// The control inputs are the indices Pattern to Redo, then Sync and Division.
constexpr bool IsControlInput(uint32_t p) { return (p >= Pattern && p <= Redo) || p == Sync || p == Division; }

}  // namespace gremmelPorts
