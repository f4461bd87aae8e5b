// Every new pattern of the plug-ins is made here, held to Phrase's rule: a fresh instance's
// four, each Clear's four, each Breed's three children, and the presets' four. The engine's
// own Clear and Breed draw first, as the module's do; a new pattern among theirs that does
// not play is drawn again alone from the same generator, up to Tries draws in all, and after
// that the draw that came closest stands. "Plays" is judged at the scale given. Allocates:
// for the worker, instantiate and the preset tools, never for run().
#pragma once

#include "instrument/Scale.h"

class gremmelEngine;
class RandomSource;

class Redraw {
public:
    // Draws per new pattern, the first one included. About one draw in eight plays at the
    // defaults, so 256 miss all but about once in 10^15 patterns, in a millisecond at most.
    static constexpr int Tries = 256;

    struct Result {
        bool Made = true;     // false: the engine refused (a pattern past its length bound); nothing changed
        bool Reached = true;  // every new pattern plays
        int MostTries = 0;    // the most draws one new pattern took (1: its first draw played)
        unsigned Plays = 0;   // bit i: pattern i plays
    };

    // Clear, and the four new patterns redrawn (at the one generation Clear leaves).
    static Result Clear(gremmelEngine &e, RandomSource &Random, const Scale &Keys);
    // Breed, and the children redrawn as mutations of the selected pattern at its generations.
    static Result Breed(gremmelEngine &e, RandomSource &Random, const Scale &Keys);
    // A new instance's patterns: Clear's, pattern 0 selected, playing from the first symbol,
    // nothing to undo.
    static Result Fresh(gremmelEngine &e, RandomSource &Random, const Scale &Keys);
    // The patterns of e in Which (bit i for pattern i) that do not play drawn again, each
    // with new rules grown to e's generations, as Clear draws them.
    static Result Drawn(gremmelEngine &e, RandomSource &Random, const Scale &Keys, unsigned Which);
    // Which of e's patterns play (bit i for pattern i).
    static unsigned Plays(const gremmelEngine &e, const Scale &Keys);
};
