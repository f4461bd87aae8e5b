#include "instrument/SymbolAges.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

// The ages after one step of p's rules over String, whose ages are Ages, and in Born the
// notes the step wrote (those of the rules' bodies). Every symbol writes
// a fixed stretch of its generation's age and moves on by its body's length (one kept age
// for a symbol that stays), so the loop has no branch on the common path.
std::vector<uint8_t> Stepped(const LSys &p, const std::string &String, const std::vector<uint8_t> &Ages, int Generation,
                             uint32_t &Written) {
    constexpr std::size_t Stretch = 16;
    int Rule[256];
    Heads(p, Rule);
    std::size_t Length[256];
    uint8_t Keeps[256];  // all ones for a symbol that stays
    uint32_t Notes[256];
    bool Long = false;
    for (int c = 0; c < 256; ++c) {
        const std::string *Body = Rule[c] < 0 ? nullptr : &p.RuleBodies[static_cast<std::size_t>(Rule[c])];
        Length[c] = Body ? Body->size() : 1;
        Notes[c] = Body ? static_cast<uint32_t>(std::count(Body->begin(), Body->end(), 'O')) : 0;
        Keeps[c] = Rule[c] < 0 ? 0xFF : 0;
        Long = Long || Length[c] > Stretch;
    }
    std::size_t Total = 0;
    for (const char c : String) Total += Length[static_cast<unsigned char>(c)];
    const uint8_t Born = static_cast<uint8_t>(std::clamp(Generation, 0, SymbolAges::MostAge));
    std::vector<uint8_t> Out(Total + Stretch);
    uint8_t *w = Out.data();
    const std::size_t Known = std::min(String.size(), Ages.size());
    const unsigned char *In = reinterpret_cast<const unsigned char *>(String.data());
    uint64_t New = 0;
    for (std::size_t i = 0; i < String.size(); ++i) {
        const unsigned char c = In[i];
        New += Notes[c];
        const uint8_t Kept = i < Known ? Ages[i] : 0;
        if (Long && Length[c] > Stretch) {
            std::fill_n(w, Length[c], Born);
        } else {
            std::memset(w, Born, Stretch);
            *w = static_cast<uint8_t>((Kept & Keeps[c]) | (Born & ~Keeps[c]));
        }
        w += Length[c];
    }
    Out.resize(Total);
    Written = static_cast<uint32_t>(std::min<uint64_t>(New, UINT32_MAX));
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
    const bool Erases =
        std::any_of(p.RuleBodies.begin(), p.RuleBodies.end(), [](const std::string &b) { return b.empty(); });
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
        uint32_t Written = 0;
        Born = Stepped(Grown, Grown.CurrentString, Born, g, Written);
        Grown.CurrentString.swap(s);
    }
    if (!Gave || Grown.CurrentString != p.CurrentString) return Even(p.CurrentString.size(), p);
    Ages.swap(Born);
    Count(p);
}

void SymbolAges::Grow(const SymbolAges &Was, const LSys &Before, const LSys &After, int Generation) {
    uint32_t Written = 0;
    std::vector<uint8_t> Next = Stepped(Before, Before.CurrentString, Was.Ages, Generation, Written);
    Ages.swap(Next);
    int Rule[256];
    Heads(Before, Rule);
    if (Rule['O'] >= 0 || Was.Ages.size() != Before.CurrentString.size()) return Count(After);
    // The notes that were stay as they were: the step added those of the bodies it wrote.
    Histogram = Was.Histogram;
    Histogram.Add(static_cast<uint8_t>(std::clamp(Generation, 0, MostAge)), Written);
    Histogram.Done();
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
    const std::size_t n = std::min(s.size(), Ages.size());
    // Every symbol counted, a note as one and any other as none, into four tables in turn so
    // that no count waits for the one before.
    uint32_t Notes[4][256] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t k = 0; k < 4; ++k) Notes[k][Ages[i + k]] += s[i + k] == 'O';
    for (; i < n; ++i) Notes[0][Ages[i]] += s[i] == 'O';
    for (int a = 0; a < 256; ++a)
        Histogram.Add(static_cast<uint8_t>(a), Notes[0][a] + Notes[1][a] + Notes[2][a] + Notes[3][a]);
    Histogram.Done();
}
