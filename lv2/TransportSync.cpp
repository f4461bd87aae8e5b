#include "lv2/TransportSync.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

bool Given(double v) { return std::isfinite(v); }

// A host's bar count as a whole number, kept far inside the integer range.
int64_t WholeBars(double Bars) {
    constexpr double Far = 1.0e15;
    return static_cast<int64_t>(std::floor(std::clamp(Bars, -Far, Far)));
}

}  // namespace

TransportSync::Time TransportSync::Absent() {
    const double n = std::numeric_limits<double>::quiet_NaN();
    return Time{n, n, n, n, n, n, n, n};
}

TransportSync::TransportSync()
    : SampleRate(48000.0), Division(4), GridNum(1), GridDen(4), BlockStart(0), Now(0), Known(false), Rolling(false),
      AnchorFrame(0), AnchorHostFrame(std::numeric_limits<double>::quiet_NaN()), AnchorBar(0), AnchorBarBeat(0.0),
      BeatsPerBar(4.0), BeatUnit(4.0), BeatsPerMinute(120.0), Speed(1.0), Restarting(false), HaveLast(false),
      LastBar(0), LastBeat(0.0), NextValid(false), NextBar(0), NextIndex(0), NextFrame(0) {
    SetGrid();
}

void TransportSync::SetSampleRate(double Rate) {
    SampleRate = Rate;
    NextValid = false;
}

void TransportSync::SetDivision(int Index) {
    if (Index < 0) Index = 0;
    if (Index >= Divisions) Index = Divisions - 1;
    if (Index == Division) return;
    Division = Index;
    SetGrid();
}

void TransportSync::Restart() {
    Restarting = true;
    HaveLast = false;
    NextValid = false;
}

void TransportSync::SetGrid() {
    // A whole note is BeatUnit beats: 1/16 in 4/4 is a quarter of a beat, in 6/8 half a beat.
    const int64_t Unit = static_cast<int64_t>(std::lround(BeatUnit));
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
    return n < 1.0 ? 1 : static_cast<int64_t>(n);
}

int64_t TransportSync::FloorIndex(double Beat) const {
    const double i = std::floor(Beat * static_cast<double>(GridDen) / static_cast<double>(GridNum) + IndexSlack);
    if (i < 0.0) return 0;
    const int64_t Last = PointsInBar() - 1;
    return i > static_cast<double>(Last) ? Last : static_cast<int64_t>(i);
}

void TransportSync::PositionAt(int64_t Frame, int64_t &Bar, double &Beat) const {
    const double BeatsPerFrame = BeatsPerMinute * Speed / (60.0 * SampleRate);
    const double Total = AnchorBarBeat + static_cast<double>(Frame - AnchorFrame) * BeatsPerFrame;
    const double Bars = std::floor(Total / BeatsPerBar);
    Bar = AnchorBar + static_cast<int64_t>(Bars);
    Beat = Total - Bars * BeatsPerBar;
    if (Beat < 0.0) Beat = 0.0;
    if (Beat >= BeatsPerBar) {
        ++Bar;
        Beat = 0.0;
    }
}

int64_t TransportSync::GridFrame(int64_t Bar, int64_t Index) const {
    const double FramesPerBeat = 60.0 * SampleRate / (BeatsPerMinute * Speed);
    const double Beats = static_cast<double>(Bar - AnchorBar) * BeatsPerBar + PointBeat(Index) - AnchorBarBeat;
    const double f = std::ceil(static_cast<double>(AnchorFrame) + Beats * FramesPerBeat - Slack);
    // Far beyond any session: kept inside the integer range.
    constexpr double Far = 4.0e18;
    if (f > Far) return static_cast<int64_t>(Far);
    if (f < -Far) return -static_cast<int64_t>(Far);
    return static_cast<int64_t>(f);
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
            // The host got ahead of us: the latest point already passed plays at once,
            // and any before it are dropped.
            PositionAt(Now, Bar, Beat);
            Index = FloorIndex(Beat);
            if (GridFrame(Bar, Index) >= Now) {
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

void TransportSync::Take(int Offset, const Time &t) {
    const int64_t Frame = BlockStart + Offset;
    if (Now < Frame) Now = Frame;
    const bool WasRolling = Known && Rolling;

    int64_t ExpectedBar = 0;
    double ExpectedBeat = 0.0;
    if (Known) PositionAt(Frame, ExpectedBar, ExpectedBeat);
    const double ExpectedHostFrame = AnchorHostFrame + static_cast<double>(Frame - AnchorFrame) * Speed;
    const double OldSpeed = Speed;

    if (Given(t.BeatsPerBar)) BeatsPerBar = t.BeatsPerBar;
    if (Given(t.BeatsPerMinute)) BeatsPerMinute = t.BeatsPerMinute;
    if (Given(t.Speed)) Speed = t.Speed;
    if (Given(t.BeatUnit) && t.BeatUnit >= 1.0 && std::lround(t.BeatUnit) != std::lround(BeatUnit)) {
        BeatUnit = t.BeatUnit;
        SetGrid();
    }
    const bool Usable = BeatsPerBar > 0.0 && BeatsPerMinute > 0.0 && SampleRate > 0.0 && std::isfinite(BeatsPerBar) &&
                        std::isfinite(BeatsPerMinute);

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
        Bar += Bars;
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

int TransportSync::NextStep(int From, int To) {
    if (!Known || !Rolling || From >= To) return To;
    if (Now < BlockStart + From) Now = BlockStart + From;
    if (!NextValid || NextFrame < Now) FindNext();
    const int64_t At = NextFrame - BlockStart;
    return At < To ? static_cast<int>(At) : To;
}

bool TransportSync::Step() {
    if (!NextValid) return false;
    const bool Restarted = Restarting;
    Restarting = false;
    HaveLast = true;
    LastBar = NextBar;
    LastBeat = PointBeat(NextIndex);
    Now = NextFrame + 1;
    NextValid = false;
    return Restarted;
}

void TransportSync::EndBlock(int Count) {
    BlockStart += Count;
    if (Now < BlockStart) Now = BlockStart;
}
