#include "instrument/TransportSync.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "instrument/HostNumber.h"
#include "instrument/Meter.h"

namespace {

// A grid point that lies less than this many frames past a frame counts as on it, so the
// rounding of a host's position (often sent in single precision) and of ours cannot push a
// step a sample late.
constexpr double Slack = 1.0 / 32.0;

// Index units of rounding allowed when finding the grid point at a beat.
constexpr double IndexSlack = 1e-9;

// A host without frame counts jumped when its beat lies this far from where ours runs.
constexpr double JumpBeats = 1.0 / 16.0;

// A host with frame counts jumped when its frame lies this far from where ours runs.
constexpr double JumpFrames = 2.0;

// Hosts round the beat they send (Ardour to 1/1920 of a beat, a dozen frames at 120 bpm):
// while the transport runs on, a beat within this of ours is ours, rounded.
constexpr double BeatRounding = 1.0 / 512.0;

// Whole-note fraction and triplet flag of each division.
constexpr int Denominators[TransportSync::Divisions] = {1, 2, 4, 8, 16, 32, 4, 8, 16};
constexpr bool Triplets[TransportSync::Divisions] = {false, false, false, false, false, false, true, true, true};

// A bar, beat or frame the host sent: one too far out to mean anything is not taken.
bool Given(double v) { return std::fabs(v) <= TransportSync::PositionLimit; }

// A bar count as a whole number within BarLimit of bar 0, so that bars can be added and
// subtracted without overflow.
int64_t WholeBars(double Bars) {
    return HostNumber::Bounded<int64_t>(std::floor(Bars), -TransportSync::BarLimit, TransportSync::BarLimit, 0);
}

int64_t KeepBar(int64_t Bar) { return std::clamp(Bar, -TransportSync::BarLimit, TransportSync::BarLimit); }

// Far beyond any session, and far inside the integer range: where a grid point that can
// never come is put.
constexpr int64_t FarFrame = 4000000000000000000;

}  // namespace

const char *const TransportSync::DivisionLabels[Divisions] = {"1/1",  "1/2",  "1/4",  "1/8",  "1/16",
                                                              "1/32", "1/4T", "1/8T", "1/16T"};

TransportSync::Time TransportSync::Absent() {
    const double n = std::numeric_limits<double>::quiet_NaN();
    return Time{n, n, n, n, n, n, n, n};
}

TransportSync::TransportSync()
    : SampleRate(48000.0), Division(4), GridNum(1), GridDen(4), BlockStart(0), Now(0), Known(false), Rolling(false),
      AnchorFrame(0), AnchorHostFrame(std::numeric_limits<double>::quiet_NaN()), AnchorBar(0), AnchorBarBeat(0.0),
      BeatsPerBar(4.0), BeatUnit(4.0), BeatsPerMinute(120.0), Speed(1.0), Restarting(false), HaveLast(false),
      LastBar(0), LastBeat(0.0), NextValid(false), NextBar(0), NextIndex(0), NextFrame(0), LoopBars(0),
      Swing(Meter::StraightSwing), LoopStarted(false) {
    SetGrid();
}

void TransportSync::SetSampleRate(double Rate) {
    SampleRate = Rate;
    // A rate outside what a host can run at leaves no usable position until it is mended.
    if (!Usable()) Known = false;
    NextValid = false;
}

bool TransportSync::Usable() const {
    using HostNumber::InRange;
    return InRange(SampleRate, HostNumber::MinRate, HostNumber::MaxRate) &&
           InRange(BeatsPerBar, MinBeatsPerBar, MaxBeatsPerBar) &&
           InRange(BeatsPerMinute, MinBeatsPerMinute, MaxBeatsPerMinute) && InRange(Speed, -MaxSpeed, MaxSpeed);
}

void TransportSync::SetDivision(int Index) {
    if (Index < 0) Index = 0;
    if (Index >= Divisions) Index = Divisions - 1;
    if (Index == Division) return;
    Division = Index;
    SetGrid();
}

void TransportSync::SetMeter(int Bars, int Percent) {
    if (Bars == LoopBars && Percent == Swing) return;
    LoopBars = Bars < 0 ? 0 : Bars;
    Swing = Percent;
    NextValid = false;
}

void TransportSync::Restart() {
    Restarting = true;
    HaveLast = false;
    NextValid = false;
}

void TransportSync::SetGrid() {
    // A whole note is BeatUnit beats: 1/16 in 4/4 is a quarter of a beat, in 6/8 half a beat.
    const int64_t Unit = HostNumber::Bounded<int64_t>(BeatUnit, 1, static_cast<int64_t>(MaxBeatUnit), 4);
    GridNum = Unit * (Triplets[Division] ? 2 : 1);
    GridDen = static_cast<int64_t>(Denominators[Division]) * (Triplets[Division] ? 3 : 1);
    NextValid = false;
}

double TransportSync::PointBeat(int64_t Index) const {
    return static_cast<double>(Index * GridNum) / static_cast<double>(GridDen);
}

int64_t TransportSync::PointsInBar() const {
    // The grid starts again at every bar line; a bar that is no whole number of steps
    // gets a shorter last step.
    const double n = std::ceil(BeatsPerBar * static_cast<double>(GridDen) / static_cast<double>(GridNum) - IndexSlack);
    // At most MaxBeatsPerBar * 48 points while the position is usable.
    return HostNumber::Bounded<int64_t>(n, 1, static_cast<int64_t>(MaxBeatsPerBar) * 48, 1);
}

int64_t TransportSync::FloorIndex(double Beat) const {
    const double i = std::floor(Beat * static_cast<double>(GridDen) / static_cast<double>(GridNum) + IndexSlack);
    return HostNumber::Bounded<int64_t>(i, 0, PointsInBar() - 1, 0);
}

void TransportSync::PositionAt(int64_t Frame, int64_t &Bar, double &Beat) const {
    const double BeatsPerFrame = BeatsPerMinute * Speed / (60.0 * SampleRate);
    const double Total = AnchorBarBeat + static_cast<double>(Frame - AnchorFrame) * BeatsPerFrame;
    const int64_t Bars = WholeBars(Total / BeatsPerBar);
    Bar = AnchorBar + Bars;
    Beat = Total - static_cast<double>(Bars) * BeatsPerBar;
    if (!(Beat >= 0.0)) Beat = 0.0;
    if (Beat >= BeatsPerBar) {
        ++Bar;
        Beat = 0.0;
    }
    Bar = KeepBar(Bar);
}

int64_t TransportSync::GridFrame(int64_t Bar, int64_t Index) const {
    const double FramesPerBeat = 60.0 * SampleRate / (BeatsPerMinute * Speed);
    // A swung point lies later than its straight beat (straight, by exactly 0 beats), by a
    // share of its own step: a bar's shorter last step swings within what is left of the
    // bar, so the point never reaches the next bar line.
    const double Point = PointBeat(Index);
    const double Step =
        std::min(static_cast<double>(GridNum) / static_cast<double>(GridDen), std::max(0.0, BeatsPerBar - Point));
    const double Swung = Meter::SwingShift(Swing, Index) * Step;
    const double Beats = static_cast<double>(Bar - AnchorBar) * BeatsPerBar + (Point + Swung) - AnchorBarBeat;
    // At a crawling speed FramesPerBeat may be infinite: the anchor's own beat is still
    // at the anchor.
    const double Frames = Beats == 0.0 ? 0.0 : Beats * FramesPerBeat;
    const double f = std::ceil(static_cast<double>(AnchorFrame) + Frames - Slack);
    return HostNumber::Bounded<int64_t>(f, -FarFrame, FarFrame, FarFrame);
}

void TransportSync::FindNext() {
    const int64_t Points = PointsInBar();
    int64_t Bar = 0, Index = 0;
    double Beat = 0.0;
    if (HaveLast) {
        Bar = LastBar;
        Index = FloorIndex(LastBeat) + 1;
        if (Index >= Points) {
            ++Bar;
            Index = 0;
        }
        if (GridFrame(Bar, Index) < Now) {
            // The host got ahead of us: the latest point due by now plays at once (one
            // exactly at Now is due, not late), and any before it are dropped.
            PositionAt(Now, Bar, Beat);
            Index = FloorIndex(Beat);
            if (GridFrame(Bar, Index) > Now) {
                if (--Index < 0) {
                    --Bar;
                    Index = Points - 1;
                }
            }
        }
    } else {
        PositionAt(Now, Bar, Beat);
        Index = FloorIndex(Beat);
        if (GridFrame(Bar, Index) < Now) {
            if (++Index >= Points) {
                ++Bar;
                Index = 0;
            }
        }
    }
    NextBar = Bar;
    NextIndex = Index;
    const int64_t f = GridFrame(Bar, Index);
    NextFrame = f < Now ? Now : f;
    NextValid = true;
}

void TransportSync::Take(uint32_t Offset, const Time &t) {
    const int64_t Frame = BlockStart + Offset;
    if (Now < Frame) Now = Frame;
    const bool WasRolling = Known && Rolling;

    int64_t ExpectedBar = 0;
    double ExpectedBeat = 0.0;
    if (Known) PositionAt(Frame, ExpectedBar, ExpectedBeat);
    const double ExpectedHostFrame = AnchorHostFrame + static_cast<double>(Frame - AnchorFrame) * Speed;
    const double OldSpeed = Speed;

    // Taken whatever they say: a meter, tempo or speed no transport has makes the position
    // unusable until the host sends a better one.
    if (!std::isnan(t.BeatsPerBar)) BeatsPerBar = t.BeatsPerBar;
    if (!std::isnan(t.BeatsPerMinute)) BeatsPerMinute = t.BeatsPerMinute;
    if (!std::isnan(t.Speed)) Speed = t.Speed;
    if (t.BeatUnit >= 1.0 && t.BeatUnit <= MaxBeatUnit && std::lround(t.BeatUnit) != std::lround(BeatUnit)) {
        BeatUnit = t.BeatUnit;
        SetGrid();
    }
    const bool Usable = this->Usable();

    bool Placed = true;
    int64_t Bar = ExpectedBar;
    double Beat = ExpectedBeat;
    if (Given(t.Bar) && Given(t.BarBeat)) {
        Bar = WholeBars(t.Bar);
        Beat = t.BarBeat;
    } else if (Given(t.Beat) && Usable) {
        Bar = WholeBars(t.Beat / BeatsPerBar);
        Beat = t.Beat - static_cast<double>(Bar) * BeatsPerBar;
    } else {
        Placed = Known;
    }
    if (Usable) {
        // A beat past the bar line belongs to the bars after it.
        const int64_t Bars = WholeBars(Beat / BeatsPerBar);
        Bar = KeepBar(Bar + Bars);
        Beat -= static_cast<double>(Bars) * BeatsPerBar;
    }
    // How far the host's beat lies from where ours ran to.
    const double Apart = static_cast<double>(Bar - ExpectedBar) * BeatsPerBar + (Beat - ExpectedBeat);

    const bool NowRolling = Speed > 0.0;
    bool Jumped = false;
    if (WasRolling && NowRolling && Placed) {
        // Frame counts are exact only at normal speed: a host may round its frame to
        // whole samples in every block of a varispeed run.
        if (Given(AnchorHostFrame) && Given(t.Frame) && OldSpeed == 1.0 && Speed == 1.0)
            Jumped = std::fabs(t.Frame - ExpectedHostFrame) > JumpFrames;
        else if (Given(t.Bar) || Given(t.Beat))
            Jumped = std::fabs(Apart) > JumpBeats;
    }
    if (WasRolling && NowRolling && !Jumped && Usable && std::fabs(Apart) <= BeatRounding) {
        Bar = ExpectedBar;
        Beat = ExpectedBeat;
    }

    AnchorFrame = Frame;
    AnchorHostFrame = Given(t.Frame) ? t.Frame : std::numeric_limits<double>::quiet_NaN();
    AnchorBar = Bar;
    AnchorBarBeat = Beat;
    Known = Usable && Placed;
    Rolling = NowRolling;
    if (Rolling && (!WasRolling || Jumped)) Restart();
    NextValid = false;
}

uint32_t TransportSync::NextStep(uint32_t From, uint32_t To) {
    if (!Known || !Rolling || From >= To) return To;
    if (Now < BlockStart + From) Now = BlockStart + From;
    if (!NextValid || NextFrame < Now) FindNext();
    // NextFrame is never before Now, so At is at least From.
    const int64_t At = NextFrame - BlockStart;
    return At < static_cast<int64_t>(To) ? static_cast<uint32_t>(At) : To;
}

bool TransportSync::Step() {
    if (!NextValid) return false;
    const bool Restarted = Restarting;
    Restarting = false;
    // Bars before the transport's bar 0 count back from it.
    const int64_t InLoop = LoopBars > 0 ? ((NextBar % LoopBars) + LoopBars) % LoopBars : -1;
    LoopStarted = InLoop == 0 && NextIndex == 0;
    HaveLast = true;
    LastBar = NextBar;
    LastBeat = PointBeat(NextIndex);
    Now = NextFrame + 1;
    NextValid = false;
    return Restarted;
}
