// Paces in musical terms, the own tempo's grid over blocks, and the first patterns of a
// fresh instance.
#include "instrument/Pace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/TavrinPlugin.h"
#include "lsys/Xoshiro256.h"
#include "module/gremmelEngine.h"
#include "support/TestHost.h"

namespace {

// The frames the grid steps on over the next Frames frames, played in blocks of Block.
std::vector<int64_t> StepFrames(Pace &p, int64_t Frames, int Block) {
    std::vector<int64_t> Out;
    for (int64_t b = 0; b < Frames; b += Block) {
        const int n = static_cast<int>(std::min<int64_t>(Block, Frames - b));
        for (int f = p.NextStep(0, n); f < n; f = p.NextStep(f + 1, n)) {
            Out.push_back(p.BlockStart + f);
            p.Step();
        }
        p.EndBlock(n);
    }
    return Out;
}

// A source that gives the same number every time: no pattern it draws ever plays a note.
class Constant : public RandomSource {
public:
    int Draw(int) override { return 0; }
};

}  // namespace

TEST(Pace, TempoAndDivisionGiveSecondsPerStep) {
    struct Case {
        double Bpm;
        int Division;
        double Seconds;
    };
    const std::vector<Case> Cases = {
        {120, 4, 0.125},
        {120, 2, 0.5},
        {120, 0, 2.0},
        {60, 5, 0.125},
        {120, 7, 1.0 / 6.0},
        {90, 6, 60.0 / 90 * 2 / 3},
        {150, 8, 0.4 / 6},
        // Out of range: tempo to 20..300, division to the nine.
        {10, 2, 3.0},
        {1000, 2, 0.2},
        {120, -3, 2.0},
        {120, 40, 1.0 / 12.0},
        {NAN, 4, 0.125},
    };
    for (const Case &c : Cases)
        EXPECT_NEAR(Pace::TempoSeconds(c.Bpm, c.Division), c.Seconds, 1e-12)
            << c.Bpm << " bpm, division " << c.Division;
    EXPECT_NEAR(Pace::Samples(Pace::TempoSeconds(120, 4), 44100), 5512.5, 1e-9);
}

TEST(Pace, SpeedIsTheEnginesStepTime) {
    for (const float s : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        gremmelEngine e;
        e.SetStepTime(1.0f - s);
        EXPECT_EQ(Pace::SpeedSeconds(s), static_cast<double>(e.StepTime)) << s;
        EXPECT_NEAR(Pace::SpeedFor(Pace::SpeedSeconds(s)), s, 1e-6) << s;
    }
    EXPECT_EQ(Pace::SpeedSeconds(-2.0f), 0.5);
    EXPECT_EQ(Pace::SpeedSeconds(7.0f), 0.0);
    EXPECT_EQ(Pace::SpeedFor(0.25), 0.5f);
    EXPECT_EQ(Pace::SpeedFor(3.0), 0.0f);
}

TEST(Pace, GridStepsOnExactFramesWhateverTheBlocks) {
    // 120 bpm in sixteenths at 44.1 kHz: 5512.5 frames a step, so steps alternate between
    // 5512 and 5513 apart and never drift.
    const double Period = Pace::Samples(Pace::TempoSeconds(120, 4), 44100);
    const int64_t Frames = 44100 * 60;
    std::vector<int64_t> Expected;
    for (int64_t k = 0; std::llround(k * Period) < Frames; ++k) Expected.push_back(std::llround(k * Period));
    for (const int Block : {1, 64, 1000, 4096, 6000}) {
        Pace p;
        p.SetPeriod(Period);
        EXPECT_EQ(StepFrames(p, Frames, Block), Expected) << "blocks of " << Block;
    }
}

TEST(Pace, NewPeriodsCountFromTheLastStepAndRestartsStepAtOnce) {
    Pace p;
    p.SetPeriod(100);
    EXPECT_EQ(StepFrames(p, 250, 64), (std::vector<int64_t>{0, 100, 200}));
    // Longer: the next step is 150 after the one at 200.
    p.SetPeriod(150);
    EXPECT_EQ(StepFrames(p, 300, 64), (std::vector<int64_t>{350, 500}));
    // Shorter than the time since the last step (at 500, now 550): at once, then on from there.
    p.SetPeriod(40);
    EXPECT_EQ(StepFrames(p, 100, 64), (std::vector<int64_t>{550, 590, 630}));

    // A restart steps on the next frame asked about, restarting the pattern, and the grid
    // goes on from it.
    p.Restart();
    EXPECT_EQ(p.NextStep(10, 64), 10);
    EXPECT_TRUE(p.Step());
    EXPECT_EQ(p.NextStep(11, 64), 50);
    EXPECT_FALSE(p.Step());
    // Periods below one frame step on every frame.
    p.SetPeriod(0.0);
    EXPECT_EQ(p.NextStep(51, 64), 51);
}

TEST(Pace, FirstPatternsSoundWithinTwoSecondsAndLeaveRandAlone) {
    srand(77);
    const int Expected = rand();
    srand(77);
    const int Rate = 48000;
    for (uint64_t Seed = 0; Seed < 200; ++Seed) {
        Xoshiro256 g(Seed);
        gremmelEngine e(g);
        Pace::FirstPatterns(e, g);
        const std::string &s = e.Patterns[0].CurrentString;
        ASSERT_GE(s.size(), static_cast<std::size_t>(Pace::MinLength)) << Seed;
        ASSERT_LE(s.size(), static_cast<std::size_t>(Pace::MaxLength)) << Seed;
        ASSERT_EQ(e.Current, 0);
        EXPECT_FALSE(e.Undo()) << "a fresh instance has nothing to undo";
        // It keeps playing: no long rest between two note-ons, round the loop.
        const std::string Twice = s + s;
        for (std::size_t i = Twice.find('O'); i < s.size(); i = Twice.find('O', i + 1))
            ASSERT_LE(Twice.find('O', i + 1) - i, static_cast<std::size_t>(Pace::LongestRest)) << Seed << " " << i;

        // Played at the default pace, by the engine's own clock: a note-on within two seconds,
        // and its end within two more.
        const HostInfo h = TestHost(Rate / 10, Rate);
        e.Initialise(&h);
        e.StepTime = static_cast<float>(Pace::TempoSeconds(Pace::DefaultBeatsPerMinute, Pace::DefaultDivision));
        std::vector<float> Trigger(4 * Rate);
        e.Run(nullptr, nullptr, nullptr, Trigger.data(), 4 * Rate);
        const auto On = std::find(Trigger.begin(), Trigger.end(), 1.0f);
        ASSERT_LT(On - Trigger.begin(), 2 * Rate) << "seed " << Seed << ": " << s.substr(0, 40);
        EXPECT_NE(std::find(On, Trigger.end(), 0.0f), Trigger.end()) << "seed " << Seed << ": " << s.substr(0, 40);
    }
    EXPECT_EQ(rand(), Expected);
}

TEST(Pace, FirstPatternsFallBackWhenNoDrawPlays) {
    Constant c;
    gremmelEngine e(c);
    Pace::FirstPatterns(e, c);
    for (const LSys &p : e.Patterns) {
        EXPECT_LT(p.CurrentString.find('O'), static_cast<std::size_t>(Pace::FirstNoteWithin));
        EXPECT_GE(p.CurrentString.size(), static_cast<std::size_t>(Pace::MinLength));
    }
    // Growing goes on from the fallback's rules.
    const std::size_t Before = e.Patterns[0].CurrentString.size();
    e.Push();
    EXPECT_GT(e.Patterns[0].CurrentString.size(), Before);
}

TEST(Pace, SwingMovesEverySecondStepOfTheBarAndLoopsStartOnWholeBars) {
    // 100 frames a step, four steps a bar, a loop of two bars: the odd steps of each bar come
    // Swing percent of a pair after the pair's start.
    struct Case {
        int Swing;
        int64_t Odd;  // frames after its pair's start
    };
    for (const Case c : {Case{50, 100}, Case{58, 116}, Case{66, 132}, Case{75, 150}}) {
        Pace p;
        p.SetPeriod(100);
        p.SetMeter(4, 8, c.Swing);
        std::vector<int64_t> Expected;
        for (int64_t k = 0; k < 20; ++k) Expected.push_back(k % 2 ? (k - 1) * 100 + c.Odd : k * 100);
        std::vector<int64_t> Loops;
        for (int64_t b = 0, n = 64; b < 2000; b += n) {
            for (uint32_t f = p.NextStep(0, n); f < n; f = p.NextStep(f + 1, n)) {
                p.Step();
                if (p.Looped()) Loops.push_back(p.BlockStart + f);
            }
            p.EndBlock(n);
        }
        Pace q;
        q.SetPeriod(100);
        q.SetMeter(4, 8, c.Swing);
        EXPECT_EQ(StepFrames(q, 2000, 64), Expected) << c.Swing;
        EXPECT_EQ(Loops, (std::vector<int64_t>{0, 800, 1600})) << c.Swing;
    }
    // A restart begins a bar and a loop again; the grid counts from it.
    Pace p;
    p.SetPeriod(100);
    p.SetMeter(4, 4, 75);
    StepFrames(p, 250, 64);
    p.Restart();
    EXPECT_EQ(p.NextStep(10, 1000), 10u);
    EXPECT_TRUE(p.Step());
    EXPECT_TRUE(p.Looped());
    EXPECT_EQ(p.NextStep(11, 1000), 160u);
    EXPECT_FALSE(p.Step());
    EXPECT_FALSE(p.Looped());
}
