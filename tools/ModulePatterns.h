// Reads the four pattern strings out of a gremmel module's patch text, for exports that
// show them (the piano roll). The host has no other way to them: it reaches modules only
// through the plug-in interface, and the patterns are not part of it.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

class TavrinPlugin;

class GremmelText {
public:
    // The strings of patterns 0 to 3; empty strings for what the text does not hold
    // (a version 1 text, or a text that breaks off).
    static std::array<std::string, 4> Patterns(std::istream &Text);
    static std::array<std::string, 4> Patterns(TavrinPlugin &Module);
};
