#include "instrument/Pace.h"

#include <algorithm>
#include <cmath>

#include "instrument/TransportSync.h"

double Pace::DivisionBeats(int Division) {
    // The sync's own grid in 4/4, where a beat is a quarter note: one table of divisions.
    TransportSync Grid;
    Grid.SetDivision(Division);
    return static_cast<double>(Grid.GridNum) / static_cast<double>(Grid.GridDen);
}

double Pace::TempoSeconds(double BeatsPerMinute, int Division) {
    const double Bpm = std::isnan(BeatsPerMinute) ? DefaultBeatsPerMinute
                                                  : std::clamp(BeatsPerMinute, MinBeatsPerMinute, MaxBeatsPerMinute);
    return 60.0 / Bpm * DivisionBeats(Division);
}

double Pace::SpeedSeconds(float Speed) {
    // The very float the engine steps on: StepTime = (1 - Speed) x 0.5.
    const float s = std::isnan(Speed) ? 0.0f : std::clamp(Speed, 0.0f, 1.0f);
    return static_cast<double>((1.0f - s) * 0.5f);
}

float Pace::SpeedFor(double Seconds) {
    if (std::isnan(Seconds)) return 0.0f;
    return static_cast<float>(std::clamp(1.0 - 2.0 * Seconds, 0.0, 1.0));
}

Pace::Pace()
    : Period(1.0), BlockStart(0), Start(0), Index(0), Next(0), Restarting(false), Due(0), Count(0), Bar(1), Loop(0),
      Swing(Meter::StraightSwing), LoopStarted(false) {}

void Pace::SetMeter(int64_t BarSteps, int64_t LoopSteps, int Percent) {
    Bar = BarSteps < 1 ? 1 : BarSteps;
    Loop = LoopSteps < 0 ? 0 : LoopSteps;
    Swing = Percent;
    Place();
}

void Pace::SetPeriod(double Samples) {
    if (!(Samples >= 1.0)) Samples = 1.0;
    if (Samples == Period) return;
    if (Index > 0) {
        Start = DueAt(Index - 1);
        Index = 1;
    }
    Period = Samples;
    Place();
}

void Pace::Restart() { Restarting = true; }

bool Pace::Step() {
    // A step played later than the grid's (a restart, or a period made shorter) starts
    // the grid afresh from there.
    if (Next != Due) {
        Start = Next;
        Index = 0;
    }
    const bool Restarted = Restarting;
    Restarting = false;
    if (Restarted) Count = 0;
    LoopStarted = Loop > 0 && Count % Loop == 0;
    ++Count;
    ++Index;
    Place();
    return Restarted;
}

void Pace::Stepped(uint32_t Frame) {
    Start = BlockStart + Frame;
    Index = 1;
    // The restart played the first step of a bar.
    Count = 1;
    Place();
    Restarting = false;
}
