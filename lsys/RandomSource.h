// Where the pattern engine's random numbers come from. Every draw the engine makes is one
// Draw(Bound) call, in a fixed order, so a source that repeats its numbers repeats the
// patterns. The module draws from Standard(), the C library's rand() as it always has; an
// owner that must leave rand() alone (a plug-in instance) hands the engine a source of its own.
// Sources are used from one thread at a time; the engine keeps only a reference for the call.
#pragma once

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number in [0, Bound); Bound is above 0.
    virtual int Draw(int Bound) = 0;

    // rand() % Bound: the module's source, unseeded and shared by the whole process.
    static RandomSource &Standard();
    // A source for engines whose first patterns are replaced before anyone plays them: it
    // keeps no state, so any thread may draw, and never touches rand().
    static RandomSource &Unused();
};
