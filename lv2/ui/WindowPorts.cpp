/*
 * Lists the window's controls by symbol and group, and derives each one's widget kind and label
 * from its port's properties and unit.
 */
#include "lv2/ui/WindowPorts.h"

namespace WindowPorts {

using P = gremmelPorts::Port;

// The order here is the order of rows within a group, and gremmelUIControls uses the index into
// this table for its widgets, ports and values.
const Control Controls[] = {
    {"scale", Group::Pitch},        {"root", Group::Pitch},     {"low", Group::Pitch},
    {"high", Group::Pitch},         {"pace", Group::Time},      {"speed", Group::Time},
    {"tempo", Group::Time},         {"division", Group::Time},  {"sync", Group::Time},
    {"loop", Group::Time},          {"swing", Group::Time},     {"channel", Group::Notes},
    {"velocity", Group::Notes},     {"accent", Group::Notes},   {"spread", Group::Notes},
    {"gate", Group::Notes},         {"density", Group::Notes},  {"note_cut", Group::Notes},
    {"keys", Group::Input},         {"midi_in_channel", Group::Input}, {"mutation", Group::Breeding},
};
const int Count = sizeof Controls / sizeof Controls[0];

Kind Control::Is() const {
    const P &p = Row();
    if (p.Has(P::Toggled)) return Kind::Toggle;
    if (p.Has(P::Enumeration)) return Kind::Choice;
    // A range from 0 to 1 without the Integer property gives a slider; 0 to 2 gives a Number.
    return !p.Has(P::Integer) && p.Maximum - p.Minimum <= 1.0f ? Kind::Slider : Kind::Number;
}

std::string Control::Label() const {
    const P &p = Row();
    switch (p.In) {
    case P::Percent: return std::string(p.Name) + " %";
    case P::Bpm: return std::string(p.Name) + " BPM";
    default: return p.Name;
    }
}

}  // namespace WindowPorts
