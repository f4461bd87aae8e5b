// The beat grid of a synced player, without a host: the time positions a host would send,
// blocks of random sizes, and the frames of the steps checked against the grid worked out
// in exact fractions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "instrument/TransportSync.h"

namespace {

using Int = __int128;

// An exact beat count Num / Den.
struct Beats {
    Int Num;
    Int Den;
};

struct Grid {
    int64_t Rate;
    int64_t Bpm;
    int64_t BeatsPerBar;
    int64_t BeatUnit;
    int Division;
};

// The grid step of a division in beats, exactly.
Beats Spacing(const Grid &g) {
    static const int Den[] = {1, 2, 4, 8, 16, 32, 4, 8, 16};
    const bool Triplet = g.Division >= 6;
    return {g.BeatUnit * (Triplet ? 2 : 1), Int(Den[g.Division]) * (Triplet ? 3 : 1)};
}

Int CeilDiv(Int a, Int b) {
    Int q = a / b;
    if (a % b != 0 && ((a > 0) == (b > 0))) ++q;
    return q;
}

// The frames of the grid points at or after frame From and before To, for a host that was at
// beat Start (counted from bar 0) at frame Anchor: the first frame at or after each point,
// a point less than 1/32 frame past a frame counting as on it.
std::vector<int64_t> GridFrames(const Grid &g, int64_t Anchor, Beats Start, int64_t From, int64_t To) {
    std::vector<int64_t> Frames;
    const Beats s = Spacing(g);
    const Int PerBar = CeilDiv(Int(g.BeatsPerBar) * s.Den, s.Num);
    for (Int Bar = (Start.Num / Start.Den) / g.BeatsPerBar - 1;; ++Bar) {
        for (Int k = 0; k < PerBar; ++k) {
            // Point beat - Start, over a common denominator.
            const Int Den = s.Den * Start.Den;
            const Int Num = (Bar * g.BeatsPerBar * s.Den + k * s.Num) * Start.Den - Start.Num * s.Den;
            // Frames after Anchor: Num / Den * 60 * Rate / Bpm.
            const Int FNum = Num * 60 * g.Rate * 32 - Den * g.Bpm;
            const Int FDen = Den * g.Bpm * 32;
            const int64_t f = static_cast<int64_t>(Anchor + CeilDiv(FNum, FDen));
            if (f >= To) return Frames;
            if (f >= From) Frames.push_back(f);
        }
    }
}

TransportSync::Time Position(double HostFrame, double Bar, double BarBeat, double Bpm, double Speed,
                             double BeatsPerBar = 4, double BeatUnit = 4) {
    TransportSync::Time t = TransportSync::Absent();
    t.Frame = HostFrame;
    t.Bar = Bar;
    t.BarBeat = BarBeat;
    t.BeatsPerMinute = Bpm;
    t.Speed = Speed;
    t.BeatsPerBar = BeatsPerBar;
    t.BeatUnit = BeatUnit;
    return t;
}

struct Played {
    int64_t Frame;
    bool Restart;
};

// A position the host sends at one of our frames.
using Sent = std::pair<int64_t, TransportSync::Time>;

// What a plug-in's run() does with the sync: blocks of 1 to MaxBlock frames, split at the
// positions, every grid point played as NextStep gives it. Also checks that the player
// holds exactly when it should not step.
std::vector<Played> Drive(TransportSync &s, int64_t Frames, const std::vector<Sent> &Positions, unsigned Seed,
                          int MaxBlock = 1024) {
    std::mt19937 Random(Seed);
    std::vector<Played> Steps;
    size_t e = 0;
    auto Segment = [&](int64_t Start, int From, int To) {
        while (From < To) {
            const int g = s.NextStep(From, To);
            if (g >= To) break;
            const bool Restart = s.Step();
            Steps.push_back({Start + g, Restart});
            EXPECT_TRUE(s.Playing());
            From = g;
        }
    };
    for (int64_t Start = 0; Start < Frames;) {
        int n = 1 + static_cast<int>(Random() % static_cast<unsigned>(MaxBlock));
        if (n > Frames - Start) n = static_cast<int>(Frames - Start);
        int From = 0;
        for (; e < Positions.size() && Positions[e].first < Start + n; ++e) {
            const int At = static_cast<int>(Positions[e].first - Start);
            Segment(Start, From, At);
            s.Take(At, Positions[e].second);
            From = At;
        }
        Segment(Start, From, n);
        s.EndBlock(n);
        Start += n;
    }
    return Steps;
}

std::vector<int64_t> FramesOf(const std::vector<Played> &Steps) {
    std::vector<int64_t> f;
    for (const Played &p : Steps) f.push_back(p.Frame);
    return f;
}

// Which steps restarted the pattern.
std::vector<size_t> Restarts(const std::vector<Played> &Steps) {
    std::vector<size_t> r;
    for (size_t i = 0; i < Steps.size(); ++i)
        if (Steps[i].Restart) r.push_back(i);
    return r;
}

TransportSync Synced(const Grid &g) {
    TransportSync s;
    s.SetSampleRate(static_cast<double>(g.Rate));
    s.SetDivision(g.Division);
    return s;
}

}  // namespace

TEST(TransportSync, StepsFallOnTheGridToTheSampleOverLongRuns) {
    struct Case {
        Grid g;
        double Seconds;
        int MaxBlock;
        int64_t StartFrame;
        int64_t StartBar;
        Beats StartBeat;  // within the bar
    };
    const Case Cases[] = {
        // Whole samples per step.
        {{48000, 120, 4, 4, 4}, 600, 1024, 0, 0, {0, 1}},
        // Half samples per 1/16 step at 44.1 kHz.
        {{44100, 120, 4, 4, 4}, 600, 1024, 777, 2, {5, 8}},
        // Thirds of a beat, and a start exactly on a grid point mid-bar.
        {{44100, 90, 4, 4, 7}, 600, 1024, 100, 5, {2, 3}},
        {{48000, 133, 4, 4, 5}, 600, 4096, 3, 0, {3, 16}},
        {{48000, 60, 4, 4, 8}, 600, 512, 0, 1, {1, 2}},
        // A bar grid in 3/4: 1/1 is longer than the bar, so it steps on every bar line.
        {{96000, 100, 3, 4, 0}, 600, 1024, 5, 0, {1, 4}},
        // 7/8 with eighths as beats: a quarter is two beats, the bar's last step one beat.
        {{44100, 140, 7, 8, 2}, 600, 1024, 0, 0, {0, 1}},
        // A day in large blocks: nothing drifts.
        {{48000, 120, 4, 4, 4}, 86400, 65536, 0, 0, {1, 3}},
    };
    unsigned Seed = 1;
    for (const Case &c : Cases) {
        SCOPED_TRACE(::testing::Message() << c.g.Rate << " Hz, " << c.g.Bpm << " bpm, division " << c.g.Division << ", "
                                          << c.Seconds << " s");
        TransportSync s = Synced(c.g);
        const double Beat = static_cast<double>(c.StartBeat.Num) / static_cast<double>(c.StartBeat.Den);
        const std::vector<Sent> Positions = {
            {c.StartFrame, Position(0, static_cast<double>(c.StartBar), Beat, static_cast<double>(c.g.Bpm), 1,
                                    static_cast<double>(c.g.BeatsPerBar), static_cast<double>(c.g.BeatUnit))}};
        const int64_t Frames = static_cast<int64_t>(c.Seconds * static_cast<double>(c.g.Rate));
        const std::vector<Played> Steps = Drive(s, Frames, Positions, Seed++, c.MaxBlock);
        const Beats Start = {Int(c.StartBar) * c.g.BeatsPerBar * c.StartBeat.Den + c.StartBeat.Num, c.StartBeat.Den};
        const std::vector<int64_t> Expected = GridFrames(c.g, c.StartFrame, Start, c.StartFrame, Frames);
        ASSERT_GT(Expected.size(), 100u);
        EXPECT_EQ(FramesOf(Steps), Expected);
        EXPECT_EQ(Restarts(Steps), std::vector<size_t>{0});
    }
}

TEST(TransportSync, TempoChangesTakeEffectAtTheNextStepWithoutRestarting) {
    const Grid Fast = {48000, 120, 4, 4, 4}, Slow = {48000, 90, 4, 4, 4};
    // The change at a bar line, and one a tenth of a beat after a 1/16 point. Hosts with
    // frame counts and hosts with musical time only.
    const Beats Changes[] = {{32, 1}, {321, 10}};
    for (const Beats &Change : Changes) {
        for (bool HostFrames : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "change at beat " << double(Change.Num) / double(Change.Den)
                                              << (HostFrames ? ", frames" : ", beats only"));
            // 120 bpm at 48 kHz is 24000 frames a beat.
            const int64_t At = static_cast<int64_t>(Change.Num * 24000 / Change.Den);
            const double Beat = double(Change.Num) / double(Change.Den);
            const double Nan = TransportSync::Absent().Frame;
            const std::vector<Sent> Positions = {
                {0, Position(HostFrames ? 0 : Nan, 0, 0, 120, 1)},
                {At, Position(HostFrames ? double(At) : Nan, std::floor(Beat / 4), std::fmod(Beat, 4.0), 90, 1)}};
            TransportSync s = Synced(Fast);
            const int64_t Frames = 48000 * 60;
            const std::vector<Played> Steps = Drive(s, Frames, Positions, 7);
            std::vector<int64_t> Expected = GridFrames(Fast, 0, {0, 1}, 0, At);
            const std::vector<int64_t> After = GridFrames(Slow, At, Change, At, Frames);
            Expected.insert(Expected.end(), After.begin(), After.end());
            EXPECT_EQ(FramesOf(Steps), Expected);
            EXPECT_EQ(Restarts(Steps), std::vector<size_t>{0});
        }
    }
}

TEST(TransportSync, StopHoldsAndStartLocateAndLoopRestartAtTheFirstGridPointReached) {
    // 120 bpm, 48 kHz, 1/16: 24000 frames a beat, a grid point every 6000 frames.
    const Grid g = {48000, 120, 4, 4, 4};
    const std::vector<Sent> Positions = {
        {0, Position(0, 0, 0, 120, 1)},
        // Stop at beat 25/6, start again there 50000 frames later.
        {100000, Position(100000, 1, 1.0 / 6.0, 120, 0)},
        {150000, Position(100000, 1, 1.0 / 6.0, 120, 1)},
        // Locate, rolling, to bar 10 beat 2.1.
        {200000, Position(1010400, 10, 2.1, 120, 1)},
        // Loop back to bar 2, on a grid point.
        {300000, Position(192000, 2, 0, 120, 1)},
    };
    TransportSync s = Synced(g);
    const std::vector<Played> Steps = Drive(s, 400000, Positions, 3);

    std::vector<int64_t> Expected;
    auto Add = [&](int64_t Anchor, Beats Start, int64_t From, int64_t To) {
        const std::vector<int64_t> f = GridFrames(g, Anchor, Start, From, To);
        Expected.insert(Expected.end(), f.begin(), f.end());
    };
    Add(0, {0, 1}, 0, 100000);
    Add(150000, {25, 6}, 150000, 200000);
    Add(200000, {421, 10}, 200000, 300000);
    Add(300000, {8, 1}, 300000, 400000);
    EXPECT_EQ(FramesOf(Steps), Expected);
    // First steps: at 0, at 152000 (beat 17/4), at 203600 (bar 10 beat 2.25), at 300000.
    std::vector<int64_t> First;
    for (size_t i : Restarts(Steps)) First.push_back(Steps[i].Frame);
    EXPECT_EQ(First, (std::vector<int64_t>{0, 152000, 203600, 300000}));
}

TEST(TransportSync, HoldsWhileStandingAndFromAJumpToItsGridPoint) {
    TransportSync s = Synced({48000, 120, 4, 4, 4});
    EXPECT_FALSE(s.Playing());
    s.Take(0, Position(0, 0, 0.1, 120, 1));
    EXPECT_FALSE(s.Playing());             // a start waits for its grid point
    EXPECT_EQ(s.NextStep(0, 4096), 3600);  // beat 0.25, 0.15 beats on
    EXPECT_TRUE(s.Step());
    EXPECT_TRUE(s.Playing());
    s.Take(3700, Position(3700, 0, 0.25 + 100.0 / 24000.0, 120, 0));
    EXPECT_FALSE(s.Playing());
    EXPECT_EQ(s.NextStep(3700, 30000), 30000);
}

TEST(TransportSync, UnusableTimeHolds) {
    const double Nan = TransportSync::Absent().Frame;
    const TransportSync::Time Cases[] = {
        Position(0, 0, 0, 0, 1),                                      // no tempo
        Position(0, 0, 0, -120, 1),    Position(0, 0, 0, 120, 1, 0),  // no bar
        Position(0, 0, 0, 120, -1),                                   // backwards
        Position(0, Nan, Nan, 120, 1),                                // tempo but no place
    };
    for (const TransportSync::Time &t : Cases) {
        TransportSync s = Synced({48000, 120, 4, 4, 4});
        s.Take(0, t);
        EXPECT_FALSE(s.Playing());
        EXPECT_EQ(s.NextStep(0, 100000), 100000);
    }
    // Nothing ever sent.
    TransportSync s = Synced({48000, 120, 4, 4, 4});
    EXPECT_EQ(s.NextStep(0, 100000), 100000);
}

TEST(TransportSync, PartialPositionsKeepWhatTheyLeaveOut) {
    // A host that sends only the speed to stop and start: the place is where ours ran to.
    TransportSync s = Synced({48000, 120, 4, 4, 4});
    TransportSync::Time Stop = TransportSync::Absent(), Start = TransportSync::Absent();
    Stop.Speed = 0;
    Start.Speed = 1;
    const std::vector<Sent> Positions = {{0, Position(Stop.Frame, 0, 0, 120, 1)}, {10000, Stop}, {20000, Start}};
    const std::vector<Played> Steps = Drive(s, 30000, Positions, 5);
    // Held at beat 10000/24000; from 20000 the next 1/16 point is 2000 frames on.
    std::vector<int64_t> Expected = {0, 6000, 22000, 28000};
    EXPECT_EQ(FramesOf(Steps), Expected);
    EXPECT_EQ(Restarts(Steps), (std::vector<size_t>{0, 2}));
}

TEST(TransportSync, APositionInEveryBlockPlaysEveryPointOnceWithinASample) {
    // Hosts that send their place in every block, the beat in single precision, across a
    // tempo change: rounding must neither play a grid point twice nor drop one.
    struct Case {
        Grid g;
        bool HostFrames;
    };
    const Case Cases[] = {{{44100, 120, 4, 4, 4}, true}, {{48000, 97, 4, 4, 8}, false}, {{44100, 140, 4, 4, 5}, true}};
    for (const Case &c : Cases) {
        SCOPED_TRACE(::testing::Message() << c.g.Rate << " Hz, " << c.g.Bpm << " bpm");
        const Grid Later = {c.g.Rate, c.g.Bpm * 3 / 4, 4, 4, c.g.Division};
        const int64_t Change = 8 * 4 * 60 * c.g.Rate / c.g.Bpm;  // bar 8 when 60 * Rate / Bpm is whole
        const int64_t Frames = Change * 3;
        std::mt19937 Random(11);
        std::vector<int64_t> At = {Change};
        for (int64_t f = 0; f < Frames; f += 1 + Random() % 2048) At.push_back(f);
        std::sort(At.begin(), At.end());
        At.erase(std::unique(At.begin(), At.end()), At.end());
        const double Nan = TransportSync::Absent().Frame;
        const double PerFrame = 1.0 / (60.0 * double(c.g.Rate));
        std::vector<Sent> Positions;
        for (int64_t f : At) {
            const double Bpm = double(f < Change ? c.g.Bpm : Later.Bpm);
            const double Beats = f < Change ? double(f) * Bpm * PerFrame : 32.0 + double(f - Change) * Bpm * PerFrame;
            Positions.push_back({f, Position(c.HostFrames ? double(f) : Nan, std::floor(Beats / 4),
                                             double(static_cast<float>(std::fmod(Beats, 4.0))), Bpm, 1)});
        }
        TransportSync s = Synced(c.g);
        const std::vector<Played> Steps = Drive(s, Frames, Positions, 13);
        std::vector<int64_t> Expected = GridFrames(c.g, 0, {0, 1}, 0, Change);
        const std::vector<int64_t> After = GridFrames(Later, Change, {32, 1}, Change, Frames);
        Expected.insert(Expected.end(), After.begin(), After.end());
        ASSERT_EQ(Steps.size(), Expected.size());
        for (size_t i = 0; i < Steps.size(); ++i)
            ASSERT_LE(std::llabs(Steps[i].Frame - Expected[i]), 1) << "step " << i;
        EXPECT_EQ(Restarts(Steps), std::vector<size_t>{0});
    }
}

TEST(TransportSync, ExactFramesOutweighARoundedBeat) {
    // Ardour sends its place in every block with the beat rounded to 1/1920, a dozen frames
    // at 120 bpm, and the frame exact: the steps stay on the exact grid.
    const Grid g = {48000, 120, 4, 4, 4};
    std::mt19937 Random(31);
    std::vector<Sent> Positions;
    const int64_t Frames = 48000 * 600;
    for (int64_t f = 0; f < Frames; f += 1 + Random() % 2048) {
        const double Beat = std::round(double(f) / 24000.0 * 1920.0) / 1920.0;
        Positions.push_back({f, Position(double(f), std::floor(Beat / 4), std::fmod(Beat, 4.0), 120, 1)});
    }
    TransportSync s = Synced(g);
    const std::vector<Played> Steps = Drive(s, Frames, Positions, 37);
    EXPECT_EQ(FramesOf(Steps), GridFrames(g, 0, {0, 1}, 0, Frames));
    EXPECT_EQ(Restarts(Steps), std::vector<size_t>{0});
}

TEST(TransportSync, DivisionChangesCountFromTheNextUnplayedFrame) {
    // At 120 bpm and 48 kHz 1/16 is every 6000 frames, 1/4 every 24000, 1/8 every 12000.
    TransportSync s = Synced({48000, 120, 4, 4, 4});
    s.Take(0, Position(0, 0, 0, 120, 1));
    std::vector<int64_t> Frames;
    auto Play = [&](int From, int To) {
        for (int g; (g = s.NextStep(From, To)) < To; From = g) {
            s.Step();
            Frames.push_back(g);
        }
    };
    Play(0, 50000);
    s.SetDivision(2);
    Play(50000, 72001);
    // The point just played is on the new grid too: it does not play again.
    s.SetDivision(3);
    Play(72001, 90000);
    std::vector<int64_t> Expected;
    for (int64_t f = 0; f < 50000; f += 6000) Expected.push_back(f);
    Expected.push_back(72000);
    Expected.push_back(84000);
    EXPECT_EQ(Frames, Expected);
}

TEST(TransportSync, RestartWaitsForTheNextGridPoint) {
    // Sync switched on while rolling, and out-of-range divisions clamped.
    TransportSync s = Synced({48000, 120, 4, 4, 4});
    s.Take(0, Position(0, 0, 0, 120, 1));
    EXPECT_EQ(s.NextStep(0, 1000), 0);
    EXPECT_TRUE(s.Step());
    s.EndBlock(1000);
    s.Restart();
    EXPECT_FALSE(s.Playing());
    EXPECT_EQ(s.NextStep(0, 8000), 5000);
    EXPECT_TRUE(s.Step());
    EXPECT_EQ(s.NextStep(5000, 12000), 11000);
    EXPECT_FALSE(s.Step());
    s.SetDivision(-3);
    EXPECT_EQ(s.Division, 0);
    s.SetDivision(40);
    EXPECT_EQ(s.Division, 8);
}

TEST(TransportSync, NonsenseFromTheHostNeitherBreaksNorOutlastsTheNextGoodPosition) {
    // One field of a position set to a value no transport sends, mid-run: the sync may hold
    // or step meanwhile, but every conversion stays defined, and from the next good
    // position on the steps are on the grid again. Triplets double a huge beat unit.
    struct Case {
        const char *Field;
        double Value;
    };
    const Case Cases[] = {
        {"bpm", 1e300},          {"bpm", 1e-300},     {"speed", 1e300},    {"speed", 1e-300},
        {"barBeat", 1e300},      {"barBeat", -1e300}, {"barBeat", 1e-300}, {"beat", 1e300},
        {"beat", 1e-300},        {"bar", 1e300},      {"bar", -9.3e18},    {"beatsPerBar", 1e300},
        {"beatsPerBar", 1e-300}, {"beatUnit", 1e300}, {"beatUnit", 5e18},  {"frame", 1e300},
    };
    for (const int Division : {4, 8}) {
        const Grid g = {48000, 120, 4, 4, Division};
        for (const Case &c : Cases) {
            SCOPED_TRACE(::testing::Message() << c.Field << " " << c.Value << ", division " << Division);
            TransportSync::Time Bad = Position(30000, 0, 1.25, 120, 1);
            const std::string f = c.Field;
            if (f == "bpm") Bad.BeatsPerMinute = c.Value;
            if (f == "speed") Bad.Speed = c.Value;
            if (f == "barBeat") Bad.BarBeat = c.Value;
            if (f == "bar") Bad.Bar = c.Value;
            if (f == "beatsPerBar") Bad.BeatsPerBar = c.Value;
            if (f == "beatUnit") Bad.BeatUnit = c.Value;
            if (f == "frame") Bad.Frame = c.Value;
            if (f == "beat") {
                Bad.Bar = Bad.BarBeat = std::nan("");
                Bad.Beat = c.Value;
            }
            TransportSync s = Synced(g);
            const int64_t Frames = 48000 * 10;
            // Back at 60000 frames, beat 2.5, as if nothing had happened.
            const std::vector<Sent> Positions = {
                {0, Position(0, 0, 0, 120, 1)}, {30000, Bad}, {60000, Position(60000, 0, 2.5, 120, 1)}};
            std::vector<int64_t> After;
            for (int64_t Frame : FramesOf(Drive(s, Frames, Positions, 5)))
                if (Frame >= 60000) After.push_back(Frame);
            EXPECT_EQ(After, GridFrames(g, 0, {0, 1}, 60000, Frames));
        }
    }
}

TEST(TransportSync, NoStepsAtARateNoHostRunsAt) {
    for (const double Rate : {HUGE_VAL, 1e-300, std::nan(""), 5e299, 0.0, -48000.0}) {
        SCOPED_TRACE(Rate);
        TransportSync s = Synced({48000, 120, 4, 4, 4});
        s.SetSampleRate(Rate);
        s.Take(0, Position(0, 0, 0, 120, 1));
        EXPECT_EQ(s.NextStep(0, 100000), 100000u);
        EXPECT_FALSE(s.Playing());
        s.EndBlock(100000);
        // Mended, the next position counts again.
        s.SetSampleRate(48000);
        s.Take(0, Position(100000, 1, 0, 120, 1));
        EXPECT_EQ(s.NextStep(0, 100000), 0u);
    }
}

TEST(TransportSync, BlocksOfTwoToTheThirtyOneFramesAndMore) {
    // A 1/4 grid at 120 bpm and 48 kHz: a step every 24000 frames. After a block of 3e9
    // frames and more, each ending between grid points, the grid goes on where the host is.
    TransportSync s = Synced({48000, 120, 4, 4, 2});
    s.Take(0, Position(0, 0, 0, 120, 1));
    EXPECT_EQ(s.NextStep(0, 10), 0u);
    s.Step();
    for (const uint32_t Block : {3000000007u, 2147483648u, 4294967295u}) {
        SCOPED_TRACE(Block);
        const uint32_t Last = s.NextStep(1, Block);
        const int64_t Start = s.BlockStart;
        EXPECT_LT(Last, Block);
        s.EndBlock(Block);
        EXPECT_EQ(s.BlockStart, Start + Block);
        // The point the block ran past plays at once; the next one on the grid.
        ASSERT_EQ(s.NextStep(0, 48000), 0u);
        s.Step();
        const int64_t Next = (s.BlockStart / 24000 + 1) * 24000;
        EXPECT_EQ(s.NextStep(1, 48000), static_cast<uint32_t>(Next - s.BlockStart));
        s.EndBlock(0);
    }
}

TEST(TransportSync, SwungPointsAndLoopsCountFromTheBar) {
    // 120 bpm at 48 kHz in sixteenths: 6000 frames a point, 16 points a bar of 4/4 (96000
    // frames). Swing moves the odd points of a bar; loops begin on bars 0, 2, 4... of the
    // transport, whatever bar it started in.
    const Grid g{48000, 120, 4, 4, 4};
    struct Case {
        int Swing;
        int64_t Odd;
    };
    for (const Case c : {Case{50, 6000}, Case{58, 6960}, Case{66, 7920}}) {
        TransportSync s = Synced(g);
        s.SetMeter(2, c.Swing);
        // Started at bar 1, beat 0.
        std::vector<int64_t> Loops;
        std::vector<int64_t> Frames;
        std::vector<Sent> Positions = {{0, Position(0, 1, 0, 120, 1)}};
        const std::vector<Played> Steps = Drive(s, 96000 * 4, Positions, 7);
        for (size_t k = 0; k < 32; ++k)
            EXPECT_EQ(Steps[k].Frame, k % 2 ? int64_t(k - 1) * 6000 + c.Odd : int64_t(k) * 6000)
                << c.Swing << " point " << k;
        EXPECT_EQ(Steps.size(), 64u);
        // Looped is asked after each step: drive again to collect them.
        TransportSync t = Synced(g);
        t.SetMeter(2, c.Swing);
        t.Take(0, Position(0, 1, 0, 120, 1));
        for (int64_t b = 0; b < 96000 * 4; b += 1000) {
            for (uint32_t f = t.NextStep(0, 1000); f < 1000; f = t.NextStep(f, 1000)) {
                t.Step();
                if (t.Looped()) Loops.push_back(b + f);
            }
            t.EndBlock(1000);
        }
        EXPECT_EQ(Loops, (std::vector<int64_t>{96000, 96000 * 3})) << c.Swing;
    }
}

TEST(TransportSync, ASwungShortLastStepStaysInsideItsBar) {
    // 3/4 in half notes at 60 bpm and 1 kHz: points at beats 0 and 2 of each bar, the second
    // a step of one beat. At the most swing it comes half of that step late, at beat 2.5,
    // not half a whole step late on the next bar line.
    const Grid g{1000, 60, 3, 4, 1};
    TransportSync s = Synced(g);
    s.SetMeter(0, 75);
    s.Take(0, Position(0, 0, 0, 60, 1, 3, 4));
    std::vector<int64_t> Frames;
    for (int64_t b = 0; b < 6000; b += 500) {
        for (uint32_t f = s.NextStep(0, 500); f < 500; f = s.NextStep(f, 500)) {
            s.Step();
            Frames.push_back(b + f);
        }
        s.EndBlock(500);
    }
    EXPECT_EQ(Frames, (std::vector<int64_t>{0, 2500, 3000, 5500}));
}
