// Bars, swing and gate as numbers.
#include "instrument/Meter.h"

#include <gtest/gtest.h>

TEST(Meter, LoopsBarsSwingAndGate) {
    const int Bars[] = {0, 0, 1, 2, 4, 8, 16, 16};
    for (int c = -1; c <= 6; ++c) EXPECT_EQ(Meter::LoopBars(c), Bars[c + 1]) << c;

    EXPECT_EQ(Meter::BarSteps(4, 0.25), 16);
    EXPECT_EQ(Meter::BarSteps(4, 1.0 / 3.0), 12);
    EXPECT_EQ(Meter::BarSteps(4, 4), 1);
    // 7/8 in sixteenths of a quarter-note beat: 3.5 beats, 14 steps; 3.6 beats end short.
    EXPECT_EQ(Meter::BarSteps(3.5, 0.25), 14);
    EXPECT_EQ(Meter::BarSteps(3.6, 0.25), 15);
    EXPECT_EQ(Meter::BarSteps(0, 0.25), 1);

    // Straight is exactly no shift, so the grid is the one without swing.
    EXPECT_EQ(Meter::SwingShift(50, 1), 0.0);
    EXPECT_EQ(Meter::SwingShift(75, 0), 0.0);
    EXPECT_EQ(Meter::SwingShift(75, 2), 0.0);
    EXPECT_DOUBLE_EQ(Meter::SwingShift(58, 1), 0.16);
    EXPECT_DOUBLE_EQ(Meter::SwingShift(66, 3), 0.32);
    EXPECT_DOUBLE_EQ(Meter::SwingShift(90, 1), 0.5);
    EXPECT_EQ(Meter::SwingShift(10, 1), 0.0);

    struct Gate {
        int Percent;
        double Step;
        int64_t Samples;
    };
    for (const Gate g : {Gate{0, 6000, 0}, Gate{25, 6000, 1500}, Gate{50, 5512.5, 2756}, Gate{100, 6000, 6000},
                         Gate{1, 10, 1}, Gate{150, 6000, 6000}, Gate{-3, 6000, 0}, Gate{50, 0, 0}})
        EXPECT_EQ(Meter::GateSamples(g.Percent, g.Step), g.Samples) << g.Percent << " of " << g.Step;
}
