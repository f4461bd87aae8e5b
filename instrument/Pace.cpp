#include "instrument/Pace.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "instrument/TransportSync.h"
#include "module/gremmelEngine.h"

namespace {

constexpr int FirstGenerations = 4;

bool Musical(const std::string &s) {
    if (s.size() < static_cast<std::size_t>(Pace::MinLength) || s.size() > static_cast<std::size_t>(Pace::MaxLength))
        return false;
    // A first note that starts soon and ends soon (not one drone that never ends), and no
    // long silence after it, round the loop.
    const std::size_t Within = static_cast<std::size_t>(Pace::FirstNoteWithin), On = s.find('O');
    if (!(On < Within && s.find('o', On) < On + Within)) return false;
    std::size_t Last = On;
    for (std::size_t i = On + 1; i < s.size(); ++i) {
        if (s[i] != 'O') continue;
        if (i - Last > static_cast<std::size_t>(Pace::LongestRest)) return false;
        Last = i;
    }
    return s.size() - Last + On <= static_cast<std::size_t>(Pace::LongestRest);
}

}  // namespace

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

void Pace::FirstPatterns(gremmelEngine &Engine, RandomSource &Random) {
    bool Found = false;
    for (int t = 0; t < FirstTries && !Found; ++t) {
        Engine.Clear(Random);
        auto Shortest = [&] {
            std::size_t n = Engine.Patterns[0].CurrentString.size();
            for (const LSys &p : Engine.Patterns) n = std::min(n, p.CurrentString.size());
            return n;
        };
        while (Engine.Generations < FirstGenerations && Shortest() < static_cast<std::size_t>(MinLength)) Engine.Push();
        for (int i = 0; i < 4 && !Found; ++i) {
            if (!Musical(Engine.Patterns[i].CurrentString)) continue;
            std::swap(Engine.Patterns[0], Engine.Patterns[i]);
            Found = true;
        }
    }
    if (!Found) {
        // A rule that cannot fail to play: notes a degree apart and back to the incoming
        // note, and itself at the end, so each Push adds another round.
        for (LSys &p : Engine.Patterns) {
            p.Kill();
            p.AddRule('0', "O.+o.O.-o.!O+o.O-o.O.+o.0");
            p.CurrentString = "0";
            p.Process();
        }
        Engine.Generations = 1;
    }
    Engine.Current = 0;
    // The first step plays the first symbol.
    Engine.Position = -1;
    Engine.History.Clear();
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
