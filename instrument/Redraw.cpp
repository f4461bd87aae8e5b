#include "instrument/Redraw.h"

#include <algorithm>
#include <string>
#include <utility>

#include "instrument/Phrase.h"
#include "module/gremmelEngine.h"

namespace {

int Shortfall(const LSys &p, const Scale &Keys) { return Phrase(p.CurrentString, Keys).Shortfall(); }

// Pattern i of e drawn again by Draw (which gives false for a draw past the length bound)
// until it plays or Tries draws were made, counting the one already there.
template <typename DrawOne>
void Settle(gremmelEngine &e, int i, const Scale &Keys, Redraw::Result &r, DrawOne Draw) {
    int Best = Shortfall(e.Patterns[i], Keys), Tries = 1;
    for (; Best > 0 && Tries < Redraw::Tries; ++Tries) {
        LSys Try;
        if (!Draw(Try)) continue;
        const int s = Shortfall(Try, Keys);
        if (s >= Best) continue;
        Best = s;
        std::swap(e.Patterns[i], Try);
    }
    r.MostTries = std::max(r.MostTries, Tries);
    r.Reached = r.Reached && Best == 0;
}

// p grown Generations steps, as Breed grows its children: stopping at a step that changes
// nothing; false, with nothing grown, when it would pass the length bound.
bool Grow(LSys &p, int Generations) {
    if (p.GrownLength(Generations, LSys::LongestString) > LSys::LongestString) return false;
    for (int g = 0; g < Generations; ++g) {
        std::string Next = p.Rewritten();
        if (Next == p.CurrentString) break;
        p.CurrentString.swap(Next);
    }
    return true;
}

}  // namespace

Redraw::Result Redraw::Clear(gremmelEngine &e, RandomSource &Random, const Scale &Keys) {
    Result r;
    if (!(r.Made = e.Clear(Random))) return r;
    return Drawn(e, Random, Keys, 0xF);
}

Redraw::Result Redraw::Drawn(gremmelEngine &e, RandomSource &Random, const Scale &Keys, unsigned Which) {
    Result r;
    for (int i = 0; i < 4; ++i)
        if (Which >> i & 1)
            Settle(e, i, Keys, r, [&](LSys &p) {
                p.RandomiseRules(Random);
                return Grow(p, e.Generations);
            });
    r.Plays = Plays(e, Keys);
    return r;
}

Redraw::Result Redraw::Breed(gremmelEngine &e, RandomSource &Random, const Scale &Keys) {
    Result r;
    if (!(r.Made = e.Breed(Random))) return r;
    LSys &Parent = e.Patterns[e.Current];
    for (int i = 0; i < 4; ++i) {
        if (i == e.Current) continue;
        Settle(e, i, Keys, r, [&](LSys &p) {
            p = Parent.Mutate(e.Mutation, Random);
            return Grow(p, e.Generations);
        });
    }
    r.Plays = Plays(e, Keys);
    return r;
}

Redraw::Result Redraw::Fresh(gremmelEngine &e, RandomSource &Random, const Scale &Keys) {
    const Result r = Clear(e, Random, Keys);
    e.Current = 0;
    // The first step plays the first symbol.
    e.Position = -1;
    e.History.Clear();
    return r;
}

unsigned Redraw::Plays(const gremmelEngine &e, const Scale &Keys) {
    unsigned Bits = 0;
    for (int i = 0; i < 4; ++i)
        if (Phrase(e.Patterns[i].CurrentString, Keys).Plays()) Bits |= 1u << i;
    return Bits;
}
