// The four pattern strings of a gremmel module that gremmel-host reaches only through the
// plug-in interface, for the piano roll: read out of the module's patch text by the
// patterns' own reader.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

class TavrinPlugin;

class ModulePatterns {
public:
    // The strings of patterns 0 to 3; empty strings for what the text does not hold
    // (a version 1 text, or a text that breaks off).
    static std::array<std::string, 4> Read(std::istream &Text);
    static std::array<std::string, 4> Of(TavrinPlugin &Module);
};
