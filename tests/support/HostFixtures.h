// Patch texts with known contents for the host tests: a gremmel module whose four patterns
// all hold one given string, so the notes it plays can be worked out by hand.
#pragma once

#include <string>
#include <vector>

namespace HostFixtures {

// One gremmel module text: step time StepTime seconds, Position -1 (the first step plays
// the string's first symbol), note pointer 69 (A4), the given NoteCut; every pattern holds
// String under the single rule 0 -> String.
inline std::string GremmelText(const std::string &String, const std::string &StepTime = "0.05", bool NoteCut = false) {
    std::string Settings = "2  " + StepTime + " 0 -1 " + (NoteCut ? "1" : "0") + " 0 1 2 0 0 69 64\n";
    std::string Pattern = "1 " + std::to_string(String.size()) + " " + String + "1\n0 " +
                          std::to_string(String.size()) + " " + String + "\n\n";
    return Settings + Pattern + Pattern + Pattern + Pattern;
}

// A patch of gremmel-host's layout holding the given module texts, and wires written as
// "wire FROM OUTPUT TO INPUT" lines.
inline std::string Patch(const std::vector<std::string> &Texts, const std::vector<std::string> &Wires = {}) {
    std::string p = "gremmel-host patch 1\nmodules " + std::to_string(Texts.size()) + "\n";
    for (std::size_t i = 0; i < Texts.size(); i++)
        p += "module " + std::to_string(i) + " 100 " + std::to_string(Texts[i].size()) + "\n" + Texts[i] + "\n";
    p += "wires " + std::to_string(Wires.size()) + "\n";
    for (const std::string &w : Wires) p += w + "\n";
    return p + "end\n";
}

}  // namespace HostFixtures
