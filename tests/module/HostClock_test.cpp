// The engine stepped from outside, as a host clock drives it: with HostClock set its own
// clock never steps, Step plays the next step at once, and Hold stands still with the note
// ended and the trigger latch left high.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "module/NoteTable.h"
#include "module/gremmelEngine.h"
#include "support/TestHost.h"

namespace {

struct Engine {
    explicit Engine(const char *Pattern) {
        e.Initialise(&Host);
        e.Patterns[0].CurrentString = Pattern;
        e.StepTime = 0.0f;  // the own clock would step on every sample
        e.HostClock = true;
    }
    HostInfo Host = TestHost(1, 48000);
    gremmelEngine e;
};

}  // namespace

TEST(HostClock, OnlyStepAndTriggerEdgesStep) {
    Engine t("+O+O");
    t.e.Position = -1;
    std::vector<float> Note(64), Trigger(64);
    t.e.Run(nullptr, nullptr, Note.data(), Trigger.data(), 64);
    EXPECT_EQ(t.e.Position, -1) << "the own clock never stepped";
    EXPECT_GT(t.e.Clock, 0.0f) << "but ran on";

    t.e.Triggered = true;
    t.e.Step();
    EXPECT_EQ(t.e.Position, 0);
    EXPECT_EQ(t.e.NotePointer, 65);
    EXPECT_EQ(t.e.Clock, 0.0f);
    EXPECT_TRUE(t.e.Triggered) << "Step leaves the latch alone";
    t.e.Step();
    EXPECT_EQ(t.e.OutFrequency, NoteTable[65]);
    EXPECT_EQ(t.e.OutTrigger, 1.0f);

    // A rising trigger still restarts the pattern and plays its first symbol.
    std::vector<float> Edge(64, 0.0f);
    Edge[10] = 1.0f;
    t.e.Triggered = false;
    t.e.Run(nullptr, Edge.data(), Note.data(), Trigger.data(), 64);
    EXPECT_EQ(t.e.Position, 0);
    EXPECT_EQ(t.e.NotePointer, 66);
}

TEST(HostClock, AClockAPatchLeftAtInfinityOrNaNStartsFromZero) {
    for (float Clock : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        Engine t("O");
        t.e.Clock = Clock;
        t.e.Run(nullptr, nullptr, nullptr, nullptr, 3);
        EXPECT_EQ(t.e.Clock, t.e.SamplePeriod + t.e.SamplePeriod + t.e.SamplePeriod);
        EXPECT_EQ(t.e.OutTrigger, 0.0f) << "and nothing stepped";
    }
}

TEST(HostClock, HoldEndsTheNoteAndLeavesTheLatchHigh) {
    for (bool Cut : {false, true}) {
        SCOPED_TRACE(Cut);
        Engine t("O");
        t.e.NoteCut = Cut;
        t.e.Position = -1;
        t.e.Step();
        ASSERT_EQ(t.e.OutTrigger, 1.0f);
        std::vector<float> Note(32), Trigger(32, 1.0f);
        t.e.Hold(Note.data(), Trigger.data(), 32);
        EXPECT_EQ(Trigger[0], 0.0f);
        EXPECT_EQ(Note[31], TavrinPlugin::EncodePitch(Cut ? 0.0f : NoteTable[64]));
        EXPECT_EQ(t.e.Position, 0) << "nothing stepped";
        EXPECT_TRUE(t.e.Triggered);
        // An input that stayed high all along is no new edge once the clock goes on.
        const std::vector<float> High(32, 1.0f);
        t.e.Run(nullptr, High.data(), Note.data(), Trigger.data(), 32);
        EXPECT_EQ(t.e.OutTrigger, 0.0f);
    }
}
