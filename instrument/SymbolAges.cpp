#include "instrument/SymbolAges.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "lsys/LSys.h"

namespace {

// Symbols a derivation may write on its way, all steps together, before it gives up: a
// restored patch whose rules cycle for a million generations must not stall restore().
constexpr std::size_t WorkAllowed = 8 * LSys::LongestString;

// The rule each symbol heads, as the rewriting step picks it (the last one); -1 for none,
// and for a rule that gives the symbol back unchanged, which leaves it as it was.
void Heads(const LSys &p, int (&Rule)[256]) {
    std::fill(std::begin(Rule), std::end(Rule), -1);
    for (int i = 0; i < p.NumRules; ++i) {
        const unsigned char h = static_cast<unsigned char>(p.RuleHeads[static_cast<std::size_t>(i)]);
        const std::string &b = p.RuleBodies[static_cast<std::size_t>(i)];
        Rule[h] = b.size() == 1 && static_cast<unsigned char>(b[0]) == h ? -1 : i;
    }
}

// The length of p's string after one rewriting step.
std::size_t NextLength(const LSys &p) {
    std::size_t Length[256];
    std::fill(std::begin(Length), std::end(Length), std::size_t(1));
    for (int i = 0; i < p.NumRules; ++i)
        Length[static_cast<unsigned char>(p.RuleHeads[static_cast<std::size_t>(i)])] =
            p.RuleBodies[static_cast<std::size_t>(i)].size();
    std::size_t Total = 0;
    for (const char c : p.CurrentString) Total += Length[static_cast<unsigned char>(c)];
    return Total;
}

// The ages after one step of p's rules over String, whose ages are Ages.
std::vector<uint8_t> Stepped(const LSys &p, const std::string &String, const std::vector<uint8_t> &Ages,
                             int Generation) {
    int Rule[256];
    Heads(p, Rule);
    std::size_t Length[256];
    for (int c = 0; c < 256; ++c) Length[c] = Rule[c] < 0 ? 1 : p.RuleBodies[static_cast<std::size_t>(Rule[c])].size();
    std::size_t Total = 0;
    for (const char c : String) Total += Length[static_cast<unsigned char>(c)];
    const uint8_t Born = static_cast<uint8_t>(std::clamp(Generation, 0, SymbolAges::MostAge));
    std::vector<uint8_t> Out(Total);
    uint8_t *w = Out.data();
    for (std::size_t i = 0; i < String.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(String[i]);
        if (Rule[c] < 0) {
            *w++ = i < Ages.size() ? Ages[i] : 0;
        } else {
            std::fill_n(w, Length[c], Born);
            w += Length[c];
        }
    }
    return Out;
}

}  // namespace

void SymbolAges::Derive(const LSys &p, int Generations) {
    LSys Grown;
    Grown.RuleHeads = p.RuleHeads;
    Grown.RuleBodies = p.RuleBodies;
    Grown.NumRules = p.NumRules;
    Grown.CurrentString = "0";
    std::vector<uint8_t> Born(1, 0);
    std::size_t Work = 0;
    // Without a rule that erases, a string only grows: past the target it cannot come back.
    const bool Erases = std::any_of(p.RuleBodies.begin(), p.RuleBodies.end(), [](const std::string &b) { return b.empty(); });
    bool Gave = true;
    for (int g = 1; g <= Generations; ++g) {
        const std::size_t Next = NextLength(Grown);
        Work += Next;
        if (Next > LSys::LongestString || Work > WorkAllowed || (!Erases && Next > p.CurrentString.size())) {
            Gave = false;
            break;
        }
        std::string s = Grown.Rewritten();
        if (s == Grown.CurrentString) break;
        Born = Stepped(Grown, Grown.CurrentString, Born, g);
        Grown.CurrentString.swap(s);
    }
    if (!Gave || Grown.CurrentString != p.CurrentString) return Even(p.CurrentString.size(), p);
    Ages.swap(Born);
    Count(p);
}

void SymbolAges::Grow(const SymbolAges &Was, const LSys &Before, const LSys &After, int Generation) {
    std::vector<uint8_t> Next = Stepped(Before, Before.CurrentString, Was.Ages, Generation);
    Ages.swap(Next);
    Count(After);
}

void SymbolAges::Even(std::size_t Length, const LSys &p) {
    std::vector<uint8_t>(Length, 0).swap(Ages);
    Count(p);
}

void SymbolAges::Release() {
    std::vector<uint8_t>().swap(Ages);
    Histogram.Clear();
}

void SymbolAges::Count(const LSys &p) {
    Histogram.Clear();
    const std::string &s = p.CurrentString;
    for (std::size_t i = 0; i < s.size() && i < Ages.size(); ++i)
        if (s[i] == 'O') Histogram.Add(Ages[i]);
    Histogram.Done();
}
