// The controls the plug-ins' window shows, a row each, grouped as a musician looks for them,
// with the port each drives on either plug-in. The one place the UI names a port by its
// index: the ports this wave adds (loop, keys, density, accent, spread, gate, swing and the
// plays output) follow each plug-in's last port, MIDI from 26, CV from 31.
#pragma once

#include <cstdint>

#include "lv2/shared/gremmelPorts.h"

namespace WindowPorts {

// The ports added after each plug-in's last, in their order.
enum Added : uint32_t { Loop, Keys, Density, Accent, Spread, Gate, Swing, Plays };
constexpr uint32_t MidiAdded = gremmelPorts::MidiCount, CvAdded = gremmelPorts::CvCount;
constexpr uint32_t AddedPort(uint32_t k, bool Cv) { return (Cv ? CvAdded : MidiAdded) + k; }

enum class Group { Pitch, Time, Notes, Input, Breeding };
// Choice: an enumeration, one item per whole value from Low; Number: whole values from Low
// to High; Slider: a fraction; Toggle: off or on.
enum class Kind { Choice, Number, Slider, Toggle };

struct Control {
    const char *Label;
    Group In;
    Kind Is;
    uint32_t Midi, Cv;  // the port on the MIDI plug-in and on the CV one
    float Low, High, Default;
    const char *const *Items;  // a Choice's labels, from Low to High
    uint32_t Port(bool OnCv) const { return OnCv ? Cv : Midi; }
};

extern const Control Controls[];
extern const int Count;

}  // namespace WindowPorts
