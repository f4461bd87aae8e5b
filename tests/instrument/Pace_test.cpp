// Paces in musical terms and the own tempo's grid over blocks.
#include "instrument/Pace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "module/gremmelEngine.h"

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
