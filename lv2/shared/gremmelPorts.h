// Port indices of both gremmel plug-ins: ports 0 to 15 are the same in each, so one UI
// serves both; the CV plug-in's signals follow at 16 to 19. Ports common to both added
// later follow each plug-in's own last port, so their index differs: Extra gives it.
// Sessions and presets store the symbols, so indices and symbols stay as they are.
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

// The ports both plug-ins gained after the signals, in their order.
enum Later : uint32_t {
    ScaleType = 0,
    Root = 1,
    Low = 2,
    High = 3,
    Channel = 4,
    Velocity = 5,
    Tempo = 6,
    PaceMode = 7,
    MidiInChannel = 8,  // the channel MIDI control and notes are heard on: 0 all, 1 to 16
    Refused = 9,        // output: refusals since instantiation
    Extras = 10,
};
// PaceMode's values: the own tempo, or the module's Speed.
enum : int { PaceTempo = 0, PaceSpeed = 1 };

constexpr uint32_t MidiFirst = 16;
constexpr uint32_t CvFirst = 20;
// The index of a later port on the CV plug-in or the MIDI one.
constexpr uint32_t Extra(uint32_t k, bool Cv) { return (Cv ? CvFirst : MidiFirst) + k; }
// The CV plug-in's own, after the later ones: the played note in volts per octave.
constexpr uint32_t PitchOut = Extra(Extras, true);

constexpr uint32_t MidiCount = MidiFirst + Extras;
constexpr uint32_t CvCount = PitchOut + 1;
constexpr uint32_t MostPorts = CvCount;
// The control inputs are the indices Pattern to Redo, then Sync and Division, and the
// later ones up to MidiInChannel.
constexpr bool IsControlInput(uint32_t p, bool Cv) {
    return (p >= Pattern && p <= Redo) || p == Sync || p == Division ||
           (p >= Extra(0, Cv) && p <= Extra(MidiInChannel, Cv));
}

}  // namespace gremmelPorts
