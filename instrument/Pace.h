// The pace of the plug-ins' steps, in musical terms.
// Three clocks, one at a time:
//  - the host's: `sync` on, a step on every `division` of the host's beat grid
//    (TransportSync); the transport's tempo and its starts and stops lead;
//  - the plug-in's own: `sync` off, a step on every `division` at a tempo in beats per
//    minute of the plug-in's own (a beat is a quarter note), worked out here as exact
//    frames, so a long run keeps time with anything else at that tempo;
//  - the module's Speed: a step every (1 - speed) / 2 seconds, the engine's own clock and
//    the window's "S" slider, for the feel of the original module.
// As ports: `sync` (off by default) chooses the host; with it off a choice of "Tempo" (the
// default) or "Speed" picks one of the other two; the tempo runs from 20 to 300 beats per
// minute, 120 by default; `division` (1/16 by default) counts for host and own tempo alike,
// `speed` only for "Speed". A key or trigger restarts the pattern at once under either clock
// of the plug-in's own, and the own tempo's grid goes on from there.
// Swing and loop count bars of four beats from the grid's first step or its last restart.
// A fresh instance plays its own tempo: 120 beats per minute in sixteenths is eight steps a
// second, so a pattern that plays (Phrase's rule: a note-on within its first eight steps)
// sounds within a second. Nothing here knows LV2; the grid allocates nothing and belongs to
// the audio thread.
#pragma once

#include <cmath>
#include <cstdint>

#include "instrument/Meter.h"

class Pace {
public:
    static constexpr double DefaultBeatsPerMinute = 120.0;
    static constexpr double MinBeatsPerMinute = 20.0;
    static constexpr double MaxBeatsPerMinute = 300.0;
    // 1/16, numbered as TransportSync numbers divisions.
    static constexpr int DefaultDivision = 4;

    // Quarter-note beats in one step of a division (clamped to the nine): 1/1 is 4, 1/16 is
    // 0.25, 1/8T is 1/3.
    static double DivisionBeats(int Division);
    // Seconds per step at a tempo (clamped to the range above) and a division.
    static double TempoSeconds(double BeatsPerMinute, int Division);
    // Seconds per step of the module's Speed (clamped to 0 to 1), as SetStepTime(1 - Speed).
    static double SpeedSeconds(float Speed);
    // The Speed that gives a step every Seconds (clamped to 0 to 1): 0.25 s is 0.5.
    static float SpeedFor(double Seconds);
    static double Samples(double Seconds, double SampleRate) { return Seconds * SampleRate; }

    // The own tempo's grid over the blocks, in the shape of TransportSync's: step k after the
    // grid's origin falls at frame Start + round(k x Period), so nothing drifts however long
    // it runs. The first step falls on the first frame.
    Pace();
    // Samples per step (at least 1). A new period counts from the last step played.
    void SetPeriod(double Samples);
    // The next step falls on the next frame asked about and restarts the pattern.
    void Restart();
    // The frame of the next step in [From, To) of the current block, or To if none. A step
    // overdue (after a shorter period or a restart) falls on From.
    uint32_t NextStep(uint32_t From, uint32_t To) {
        const int64_t Earliest = BlockStart + From;
        Next = Restarting ? Earliest : (Due > Earliest ? Due : Earliest);
        return Next < BlockStart + To ? static_cast<uint32_t>(Next - BlockStart) : To;
    }
    // The step at the frame NextStep gave is played; true when it restarts the pattern.
    bool Step();
    // Bars of BarSteps steps, counted from the grid's first step or its last restart:
    // every second step of a bar comes Swing percent of a pair of steps after the pair's
    // start (Meter::SwingShift), and every LoopSteps steps (0: never) a loop begins.
    void SetMeter(int64_t BarSteps, int64_t LoopSteps, int Swing);
    // The step last played began a loop: the pattern starts again from its first symbol.
    bool Looped() const { return LoopStarted; }
    // The player stepped at Frame of this block by other means (a key or trigger that
    // restarted it): the grid goes on from there, its next step a period later.
    void Stepped(uint32_t Frame);
    // The current block of Count frames is done.
    void EndBlock(uint32_t Count) { BlockStart += Count; }

    double Period;
    // Frames count from the first block; BlockStart is the current block's first frame.
    int64_t BlockStart;
    // The grid's origin, the number of the next step from it, and the frame NextStep gave.
    int64_t Start;
    int64_t Index;
    int64_t Next;
    bool Restarting;
    // Step Index's frame, kept by every operation that moves the grid: asked in every block,
    // it changes only at a step.
    int64_t Due;
    // Steps played since the grid's first or its last restart, the bar's and loop's length
    // in steps, the swing, and whether the last step began a loop.
    int64_t Count;
    int64_t Bar, Loop;
    int Swing;
    bool LoopStarted;

private:
    // Straight, the shift is exactly 0 and the frame the plain grid's.
    void Place() {
        Due = Start + static_cast<int64_t>(
                          std::llround((static_cast<double>(Index) + Meter::SwingShift(Swing, Count % Bar)) * Period));
    }
    int64_t DueAt(int64_t k) const {
        return Start + static_cast<int64_t>(std::llround(static_cast<double>(k) * Period));
    }
};
