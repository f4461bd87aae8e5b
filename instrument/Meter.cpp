/*
 * Stateless arithmetic for bars, swing and gates that answers out-of-range input with a clamped or
 * fixed value.
 */
#include "instrument/Meter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Bars[Meter::LoopChoices] = {0, 1, 2, 4, 8, 16};

// Beats of rounding allowed when counting steps in a bar (a triplet's third of a beat).
constexpr double Slack = 1e-9;

}  // namespace

int Meter::LoopBars(int Choice) { return Bars[std::clamp(Choice, 0, LoopChoices - 1)]; }

int64_t Meter::BarSteps(double BarBeats, double StepBeats) {
    if (!(BarBeats > 0.0) || !(StepBeats > 0.0)) return 1;
    // Without Slack, a quotient rounded to just above 12 would count 13 steps; 3.5 still gives 4.
    const double n = std::ceil(BarBeats / StepBeats - Slack);
    return n < 1.0 ? 1 : n > 1.0e9 ? int64_t(1000000000) : static_cast<int64_t>(n);
}

double Meter::SwingShift(int Swing, int64_t StepInBar) {
    if (StepInBar % 2 == 0) return 0.0;
    // At 75 an odd step comes 1.5 - 1 = 0.5 steps late.
    return 2.0 * std::clamp(Swing, StraightSwing, MostSwing) / 100.0 - 1.0;
}

int64_t Meter::GateSamples(int Gate, double StepSamples) {
    if (Gate <= 0 || !(StepSamples > 0.0)) return 0;
    // The 1e15 cap keeps llround in range, even for an infinite step; 50 percent of 1001 samples
    // gives 501.
    const double n = std::llround(std::min(Gate, 100) / 100.0 * std::min(StepSamples, 1.0e15));
    return std::max<int64_t>(1, static_cast<int64_t>(n));
}
