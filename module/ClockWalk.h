// The player's step clock moved over many samples at once, with exactly the single-precision
// sums that adding the sample period sample by sample would give. Within one binade
// [2^e, 2^(e+1)) the sums lie on that binade's grid, which is consecutive bit patterns of the
// float, and adding the period moves a sum by the same number of grid steps each time (the
// period rounded to the grid), except where the period lies exactly half-way between two
// grid points: in that one binade rounding to even makes the move alternate. There, and for
// the addition that leaves a binade, the walk adds one sample at a time. So a walk costs a
// few integer operations per binade, not per sample.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

class ClockWalk {
public:
    // The walk needs a finite clock of +0 or more, a positive normal period and a step time
    // that is a number; the player adds sample by sample otherwise.
    static bool Applies(float Time, float Period, float Step) {
        return std::isfinite(Time) && !std::signbit(Time) && std::isnormal(Period) && Period > 0.0f &&
               !std::isnan(Step);
    }

    // Adds Period to T up to Count times, stopping after the addition that leaves T not
    // below Step. Returns the number of additions made (Count when Step was not reached).
    static int Walk(float &T, float Period, int Count, float Step) {
        const uint32_t P = Bits(Period);
        const int64_t PeriodMantissa = (P & 0x7FFFFF) | 0x800000;
        const int PeriodExponent = static_cast<int>(P >> 23);
        // Step on the grid of positive floats; above every float when it cannot be reached.
        const int64_t StepBits = Step > 0.0f ? (std::isinf(Step) ? INT64_MAX : Bits(Step)) : -1;
        int Done = 0;
        while (Done < Count) {
            const float Next = T + Period;
            const uint32_t t = Bits(T);
            const int Exponent = static_cast<int>(t >> 23);
            const int64_t Upper = int64_t(Exponent + 1) << 23;  // the next binade's first float
            if (Exponent == 0 || int64_t(Bits(Next)) >= Upper || Tie(PeriodMantissa, Exponent - PeriodExponent)) {
                // A sum the period no longer moves (a tie rounded to even) stays there for good.
                if (Next == T && T < Step) return Count;
                T = Next;
                ++Done;
                if (!(T < Step)) return Done;
                continue;
            }
            const int64_t Move = int64_t(Bits(Next)) - t;
            if (Move == 0) return !(T < Step) ? Done + 1 : Count;  // the period vanishes beside T
            // All the additions left stay inside this binade and below Step: no division.
            const int64_t End = t + int64_t(Count - Done) * Move;
            if (End < Upper && End < StepBits) {
                T = Float(static_cast<uint32_t>(End));
                return Count;
            }
            // Additions that stay inside the binade.
            const int64_t Inside = std::min<int64_t>((Upper - 1 - t) / Move, Count - Done);
            // The first addition that reaches Step, when that is inside this binade.
            const int64_t Needed = StepBits <= t           ? 1
                                   : StepBits == INT64_MAX ? INT64_MAX
                                                           : (StepBits - t + Move - 1) / Move;
            if (Needed <= Inside) {
                T = Float(static_cast<uint32_t>(t + Needed * Move));
                return Done + static_cast<int>(Needed);
            }
            T = Float(static_cast<uint32_t>(t + Inside * Move));
            Done += static_cast<int>(Inside);
        }
        return Done;
    }

    static float Advance(float T, float Period, int Count) {
        Walk(T, Period, Count, std::numeric_limits<float>::infinity());
        return T;
    }

private:
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    static float Float(uint32_t b) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
    // Whether the period, Shift binades below the sum, lies exactly half-way between two of
    // the sum's grid points: its bits below the grid are a single 1 just under it.
    static bool Tie(int64_t PeriodMantissa, int Shift) {
        if (Shift < 1 || Shift > 25) return false;
        const int64_t Rest = PeriodMantissa & ((int64_t(1) << Shift) - 1);
        return Rest == int64_t(1) << (Shift - 1);
    }
};
