// The checks a patch text must pass, shared by the fuzz targets (which abort on a failure)
// and the tests that replay the fuzz regressions and the bad patch texts (which report it).
// Every check returns an empty string when all holds, else one line naming the first fault.
// Each check builds its own modules and patterns and leaves no state behind, except that it
// reseeds rand() so that one input always draws the same patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/TavrinPlugin.h"

class LSys;
class gremmel;

class PatchProbe {
public:
    // The host every probe module is initialised with.
    static constexpr int BlockSize = 64;
    static constexpr int Rate = 44100;

    // A pattern reads the text; then it must be consistent, write a text that reads back
    // to the same text, grow as the plain rewriting step says for up to three steps, and
    // play 64 blocks (as the selected pattern of a module stepping on every sample) with
    // finite outputs inside the note table's pitch range.
    static std::string CheckPatternText(const uint8_t *Data, size_t Size);

    // Two modules in different states read the text; each must be consistent (rules in
    // agreement, Current 0 to 3) and either untouched or, when both took the text, equal;
    // the text one writes must read back to the same text, and it must play 64 blocks with
    // finite outputs.
    static std::string CheckModuleText(const uint8_t *Data, size_t Size);
    static std::string CheckModuleText(const std::string &Text) {
        return CheckModuleText(reinterpret_cast<const uint8_t *>(Text.data()), Text.size());
    }

    // The pieces, for tests that build their own cases.
    static std::string Consistency(const LSys &p);
    static std::string Consistency(const gremmel &m);
    static std::string TextOf(LSys &p);
    static std::string TextOf(gremmel &m);
    // Runs Blocks blocks; checks every sample of both outputs (finite, and when InRange is
    // set, note out within 0 Hz to the table's top note and trigger out 0 or 1).
    static std::string Play(gremmel &m, int Blocks, bool InRange);
    // A module in a state unlike a fresh one: other settings, grown and bred patterns.
    static void MakeDistinct(gremmel &m, int Seed);

    static HostInfo ProbeHost();
};
