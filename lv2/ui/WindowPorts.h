// The control ports the plug-ins' window shows, a row each, in the groups a musician looks
// for them in, by their symbols; their names, ranges, labels and indices are the port
// table's (gremmelPorts), and the kind of widget follows from the port's properties.
#pragma once

#include <cstdint>
#include <string>

#include "lv2/shared/gremmelPorts.h"

namespace WindowPorts {

enum class Group { Pitch, Time, Notes, Input, Breeding };
// Choice: an enumeration, one item per whole value from the minimum; Number: whole values;
// Slider: a fraction; Toggle: off or on.
enum class Kind { Choice, Number, Slider, Toggle };

struct Control {
    const char *Symbol;
    Group In;

    const gremmelPorts::Port &Row() const { return gremmelPorts::Find(Symbol); }
    uint32_t Port(bool Cv) const { return gremmelPorts::Index(Symbol, Cv); }
    Kind Is() const;
    // Its name in the window: the port's, with its unit.
    std::string Label() const;
};

extern const Control Controls[];
extern const int Count;

}  // namespace WindowPorts
