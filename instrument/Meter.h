// Bars over the steps of a grid: how many bars the `loop` choice means, how many steps a bar
// holds, where a swung step falls and how long a gated note sounds. Plain arithmetic, shared
// by the own tempo's grid (Pace) and the host's (TransportSync), which place the steps.
#pragma once

#include <cstdint>

class Meter {
public:
    // The `loop` choices: off, then 1, 2, 4, 8 and 16 bars.
    static constexpr int LoopChoices = 6;
    // The bars of a loop choice (clamped to the six); 0 for off.
    static int LoopBars(int Choice);
    // Steps of StepBeats beats in a bar of BarBeats beats, at least 1: a bar that is no whole
    // number of steps counts its last, shorter one.
    static int64_t BarSteps(double BarBeats, double StepBeats);

    static constexpr int StraightSwing = 50, MostSwing = 75;
    // How many steps late the step numbered StepInBar (counted from the bar's first, 0) comes
    // at Swing percent (clamped to 50 to 75) of a pair of steps: every second step moves by
    // (2 Swing - 1) steps; straight (50) moves none, by exactly 0.
    static double SwingShift(int Swing, int64_t StepInBar);

    // Gate: 0 leaves a note's end to the pattern; 1 to 100 ends it after that percentage of
    // a step of StepSamples samples, at least one sample. The samples it sounds, 0 for none
    // set.
    static int64_t GateSamples(int Gate, double StepSamples);
};
