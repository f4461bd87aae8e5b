/*
 * Runs patch text through the pattern and module readers and turns the first broken rule into one
 * line of text. Both checks take the same path: read, compare the rule counts, write out and read
 * back, then play blocks. A pattern is also grown beside a plain rewriting step, while module text
 * goes into a fresh and a used module whose results are compared. Rule counts are checked straight
 * after each read, because the later steps index the rules by them.
 */
#include "PatchProbe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "TestHost.h"
#include "lsys/LSys.h"
#include "module/gremmel.h"

namespace {

// The table's highest note; a decoded note out above it (beyond float rounding) is wrong.
constexpr double TopNote = 12543.85;

std::string Describe(const char *What, const std::string &Detail) { return std::string(What) + ": " + Detail; }

// One rewriting step the plain way: every symbol becomes the body of the last rule it
// heads, or stays itself.
std::string PlainStep(const LSys &p) {
    std::string out;
    for (char s : p.CurrentString) {
        const std::string *body = nullptr;
        // The scan goes on past a match, so a later rule replaces an earlier one with the same
        // head: with A to AB and then A to B, the string AA becomes BB.
        for (int i = 0; i < p.NumRules; ++i)
            if (p.RuleHeads[i] == s) body = &p.RuleBodies[i];
        if (body)
            out += *body;
        else
            out += s;
    }
    return out;
}

}  // namespace

HostInfo PatchProbe::ProbeHost() { return TestHost(BlockSize, Rate); }

std::string PatchProbe::Consistency(const LSys &p) {
    if (p.NumRules != int(p.RuleHeads.size()) || p.NumRules != int(p.RuleBodies.size()))
        return "NumRules " + std::to_string(p.NumRules) + " but " + std::to_string(p.RuleHeads.size()) + " heads and " +
               std::to_string(p.RuleBodies.size()) + " bodies";
    return "";
}

std::string PatchProbe::Consistency(const gremmel &m) {
    if (m.Current < 0 || m.Current > 3) return "Current is " + std::to_string(m.Current);
    for (int i = 0; i < 4; ++i) {
        std::string e = Consistency(m.Patterns[i]);
        if (!e.empty()) return "pattern " + std::to_string(i) + ": " + e;
    }
    return "";
}

std::string PatchProbe::TextOf(LSys &p) {
    std::ostringstream s;
    p.StreamOut(s);
    return s.str();
}

std::string PatchProbe::TextOf(gremmel &m) {
    std::ostringstream s;
    m.StreamOut(s);
    return s.str();
}

std::string PatchProbe::Play(gremmel &m, int Blocks, bool InRange) {
    const int n = m.Host->BufferSize;
    for (int b = 0; b < Blocks; ++b) {
        m.Execute();
        const Sample &note = *m.GetOutputBuf(0);
        const Sample &trig = *m.GetOutputBuf(1);
        for (int i = 0; i < n; ++i) {
            const float v = note[i], t = trig[i];
            // Maps the signal back to Hz: -1 gives 0, 0 gives 6500, and the top note sits near
            // 0.93.
            const double f = double(v) * 6500.0 + 6500.0;
            std::string fault;
            // The finite test has to come first: comparisons with NaN are false, so a NaN note
            // would slip through the range test below.
            if (!std::isfinite(v) || !std::isfinite(t))
                fault = "output not finite";
            else if (InRange && (f < -0.01 || f > TopNote + 0.01))
                fault = "note out " + std::to_string(f) + " Hz outside the note table";
            else if (InRange && t != 0.0f && t != 1.0f)
                fault = "trigger out " + std::to_string(t);
            if (!fault.empty()) return fault + " at block " + std::to_string(b) + " sample " + std::to_string(i);
        }
    }
    return "";
}

void PatchProbe::MakeDistinct(gremmel &m, int Seed) {
    std::srand(unsigned(Seed));
    m.Clear();
    m.Push();
    m.Push();
    m.SetMutation(0.4f);
    m.SetCurrent(3);
    m.Breed();
    m.SetNoteCut(true);
    m.SetStepTime(0.25f);
    m.Clock = 0.0625f;
    m.Position = 2;
    // The seed also sets the player's notes apart: 7 gives a NotePointer of 77 and an InNote of
    // 53.
    m.NotePointer = 70 + Seed;
    m.InNote = 60 - Seed;
    m.OutFrequency = 220.0f;
    m.OutTrigger = 1.0f;
}

std::string PatchProbe::CheckPatternText(const uint8_t *Data, size_t Size) {
    std::srand(1);
    const std::string input(reinterpret_cast<const char *>(Data), Size);
    LSys p;
    // The pattern already holds drawn rules when the input arrives, so the reader is tried over
    // existing content.
    p.RandomiseRules();
    {
        std::istringstream in(input);
        p.StreamIn(in);
    }
    std::string e = Consistency(p);
    if (!e.empty()) return Describe("after reading", e);

    // Taken before the pattern grows. The round trip compares two written texts, not the input, so
    // input that the reader skips or rewrites can still pass.
    const std::string text = TextOf(p);
    LSys again;
    {
        std::istringstream in(text);
        again.StreamIn(in);
    }
    e = Consistency(again);
    if (!e.empty()) return Describe("after reading the written text", e);
    if (TextOf(again) != text) return "the written text does not read back to itself: \"" + text + "\"";

    // The loaded rules grow the string as the plain rewriting does, for a few steps while
    // it stays small enough to be quick.
    for (int step = 0; step < 3 && p.CurrentString.size() <= (1u << 16); ++step) {
        // Worked out before Process, which changes the string in place. The size limit is tested
        // before a step, so one step may still pass 65536 symbols.
        const std::string want = PlainStep(p);
        p.Process();
        if (p.CurrentString != want)
            return "step " + std::to_string(step + 1) + " of the rules of \"" + text + "\" gives \"" +
                   p.CurrentString.substr(0, 200) + "\", not \"" + want.substr(0, 200) + "\"";
    }

    const HostInfo host = ProbeHost();
    gremmel m;
    m.Initialise(&host);
    // The pattern goes in as grown above. 64 blocks of 64 samples allow at most 4096 steps, so a
    // longer string is played only in part.
    m.Patterns[0] = p;
    m.SetCurrent(0);
    m.SetStepTime(0.0f);
    e = Play(m, 64, true);
    if (!e.empty()) return Describe("playing", e);
    return "";
}

std::string PatchProbe::CheckModuleText(const uint8_t *Data, size_t Size) {
    const std::string input(reinterpret_cast<const char *>(Data), Size);
    const HostInfo host = ProbeHost();
    // The used module's state is made once and loaded from its text: growing and breeding
    // it for every input would cost more than the checks.
    static const std::string used = [] {
        gremmel m;
        MakeDistinct(m, 7);
        return TextOf(m);
    }();
    // Has to follow the making of the used text, which seeds rand() on the first call only; seeded
    // earlier, that call would go on from a different random state than later ones.
    std::srand(1);
    gremmel a, b;
    a.Initialise(&host);
    b.Initialise(&host);
    {
        std::istringstream in(used);
        b.StreamIn(in);
    }
    const std::string beforeA = TextOf(a), beforeB = TextOf(b);
    {
        std::istringstream in(input);
        a.StreamIn(in);
    }
    {
        std::istringstream in(input);
        b.StreamIn(in);
    }
    std::string e = Consistency(a);
    if (!e.empty()) return Describe("fresh module after reading", e);
    e = Consistency(b);
    if (!e.empty()) return Describe("used module after reading", e);

    const std::string afterA = TextOf(a), afterB = TextOf(b);
    const bool keptA = afterA == beforeA, keptB = afterB == beforeB;
    // Kept is judged by text alone. Input equal to the used module's own text leaves b looking
    // untouched while a changes, and the equal results let that pass.
    if (keptA != keptB && afterA != afterB)
        return keptA ? "a used module took the text partly or alone: \"" + afterB + "\""
                     : "a fresh module took the text partly or alone: \"" + afterA + "\"";
    if (!keptA && !keptB && afterA != afterB)
        return "two modules took the same text differently: \"" + afterA + "\" and \"" + afterB + "\"";

    gremmel c;
    c.Initialise(&host);
    {
        std::istringstream in(afterA);
        c.StreamIn(in);
    }
    e = Consistency(c);
    if (!e.empty()) return Describe("after reading the written text", e);
    if (TextOf(c) != afterA) return "the written text does not read back to itself: \"" + afterA + "\"";

    // Playing comes last because it moves the player on, and the texts compared above were taken
    // from a as it was read.
    e = Play(a, 64, false);
    if (!e.empty()) return Describe("playing", e);
    return "";
}
