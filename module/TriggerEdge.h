// Where "trigger in" moves the player's trigger latch, found a vector of samples at a time:
// the players go over the samples between such moves at once. Reads only the samples it is
// given; owns nothing.
#pragma once

class TriggerEdge {
public:
    // "trigger in" is high from here on.
    static constexpr float Level = 0.01f;
    // The first sample in [From, To) of t at which the latch changes: below Level while it
    // is high, at or above it while it is low (a NaN changes nothing). To when none.
    static int Find(const float *t, int From, int To, bool High);
};
