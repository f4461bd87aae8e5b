// The engine's event-to-event Advance against the sample-by-sample loop: for held inputs it
// must stop on the very sample whose step changes an output, and leave the player, clock
// included, bit for bit where the loop leaves it. Calls of Run between them share the
// remembered stretch, so both are mixed, and so are step times and sample rates that
// change between calls, and a host's clock switched on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "module/NoteTable.h"
#include "module/gremmelEngine.h"
#include "support/AllocationProbe.h"
#include "support/SampleLoop.h"
#include "support/TestHost.h"

namespace {

void ExpectSame(const gremmelEngine &e, const LoopPlayer &p) { ASSERT_EQ(PlayerDifference(e, p), ""); }

// The loop over at most n samples of held inputs, stopping after the first sample that
// changes an output; the samples it went over.
int LoopToChange(LoopPlayer &p, const std::string &Pattern, const float *NoteIn, const float *TriggerIn, int n) {
    const uint32_t Frequency = Bits(p.Frequency), Trigger = Bits(p.Trigger);
    for (int i = 0; i < n; ++i) {
        PlaySampleLoop(p, Pattern, NoteIn, TriggerIn, nullptr, nullptr, 1);
        if (Bits(p.Frequency) != Frequency || Bits(p.Trigger) != Trigger) return i + 1;
    }
    return n;
}

}  // namespace

TEST(Advance, StopsOnTheSampleLoopsChangesBitForBit) {
    const float Inf = std::numeric_limits<float>::infinity(), NaN = std::numeric_limits<float>::quiet_NaN();
    const float Triggers[] = {0.0f, 1.0f, 0.01f, 0.0099f, NaN, 0.5f};
    std::mt19937 Random(2024);
    long Changes = 0, Samples = 0;
    // 0.0003 s and 0.00035 s at 48 kHz fall just under and over 16 samples a step.
    for (const SweepCase &c :
         Sweep({44100, 48000, 96000, 32768, 8000},
               {0.0f, 1e-5f, 1e-4f, 0.0003f, 0.00035f, 0.002f, 0.0123f, 0.5f, 3.0f, -1.0f, Inf, NaN, 1e-38f})) {
        SCOPED_TRACE(c);
        DrawnPlayer d(c, Random, "0.+-!Oo..OoO", 30, 40);
        gremmelEngine &e = d.Engine;
        const std::string &Pattern = d.Pattern;
        if (Random() % 2 && std::isfinite(c.Clock) && std::isfinite(c.Step)) {
            // The player as a patch text leaves it: clock and step time in decimal.
            std::stringstream Text;
            e.StreamOut(Text);
            ASSERT_TRUE(e.Load(Text));
        }
        LoopPlayer p = LoopOf(e);
        for (int Call = 0; Call < 60; ++Call) {
            SCOPED_TRACE(testing::Message() << "call " << Call);
            if (Random() % 6 == 0) {
                const float Moved[] = {0.0f, 1e-4f, 0.0003f, 0.002f, 0.01f, 0.05f};
                e.StepTime = p.Step = Moved[Random() % 6];
            }
            if (Random() % 20 == 0) {
                // The host initialises the module again, at another rate or back at its own.
                const HostInfo Again = TestHost(1, Random() % 2 ? c.Rate : 44100);
                e.Initialise(&Again);
                p.Period = e.SamplePeriod;
            }
            if (Random() % 15 == 0) e.HostClock = !e.HostClock;
            if (e.HostClock && Random() % 10 == 0) {
                // A step of the host's clock: the loop's step on a step time nothing is
                // below, with the latch left as it was.
                e.Step();
                const bool High = p.High;
                p.Step = -Inf;
                PlaySampleLoop(p, Pattern, nullptr, nullptr, nullptr, nullptr, 1);
                p.High = High;
                p.Step = e.StepTime;
                ASSERT_NO_FATAL_FAILURE(ExpectSame(e, p));
            }
            // Under a host clock the own clock never steps; one left at infinity or NaN
            // starts from 0.
            if (e.HostClock) {
                p.Step = Inf;
                if (!(p.Time < Inf)) p.Time = 0.0f;
            }
            const unsigned Kind = Random() % 8;
            const int n = Kind == 0 ? 1 : Kind == 1 ? int(Random() % 40000) : int(Random() % 600);
            if (Kind == 7) {
                // A block through Run, inputs connected or not, between the calls.
                const bool Inputs = Random() % 2;
                std::vector<float> NoteIn(n), TriggerIn(n), Note(n), Trigger(n), LoopNote(n), LoopTrigger(n);
                float Level = 0.0f;
                for (int i = 0; i < n; ++i) {
                    if (Random() % 50 == 0) Level = Level > 0.0f ? 0.0f : 0.8f;
                    TriggerIn[i] = Level;
                    NoteIn[i] = TavrinPlugin::EncodePitch(float(Random() % 13000));
                }
                e.Run(Inputs ? NoteIn.data() : nullptr, Inputs ? TriggerIn.data() : nullptr, Note.data(),
                      Trigger.data(), n);
                PlaySampleLoop(p, Pattern, Inputs ? NoteIn.data() : nullptr, Inputs ? TriggerIn.data() : nullptr,
                               LoopNote.data(), LoopTrigger.data(), n);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(Bits(Note[i]), Bits(LoopNote[i])) << "sample " << i;
                    ASSERT_EQ(Bits(Trigger[i]), Bits(LoopTrigger[i])) << "sample " << i;
                }
                ASSERT_NO_FATAL_FAILURE(ExpectSame(e, p));
                p.Step = e.StepTime;
                continue;
            }
            const float TriggerIn = Triggers[Random() % 6];
            const float NoteIn = Random() % 3 ? -1.0f : TavrinPlugin::EncodePitch(float(Random() % 13000));
            // What Advance takes for unconnected inputs is what the loop reads from none.
            const bool Unconnected = NoteIn == -1.0f && TriggerIn == 0.0f && Random() % 2;
            const uint32_t Before = Bits(p.Frequency) ^ Bits(p.Trigger);
            const int Expected =
                LoopToChange(p, Pattern, Unconnected ? nullptr : &NoteIn, Unconnected ? nullptr : &TriggerIn, n);
            ASSERT_EQ(e.Advance(n, NoteIn, TriggerIn), Expected) << n << " samples, trigger " << TriggerIn;
            ASSERT_NO_FATAL_FAILURE(ExpectSame(e, p));
            p.Step = e.StepTime;
            Changes += (Bits(p.Frequency) ^ Bits(p.Trigger)) != Before;
            Samples += Expected;
        }
    }
    // The walk is exercised, not only single samples.
    EXPECT_GT(Changes, 5000);
    EXPECT_GT(Samples, 20000000);
}

// Blocks of "trigger in" and "note in" played as a plug-in with those inputs can play them:
// Advance between the samples where the latch moves, the outputs filled from change to
// change, and those samples alone through Run.
TEST(Advance, FromLatchChangeToLatchChangeItPlaysBlocksAsTheSampleLoop) {
    std::mt19937 Random(77);
    for (float Step : {0.0f, 1e-4f, 0.002f, 0.05f}) {
        SCOPED_TRACE(testing::Message() << "step " << Step);
        const HostInfo Host = TestHost(1, 48000);
        gremmelEngine e;
        e.Initialise(&Host);
        std::string Pattern;
        for (int k = 0; k < 25; ++k) Pattern += ".+-!Oo.O"[Random() % 8];
        e.Patterns[0].CurrentString = Pattern;
        e.StepTime = Step;
        LoopPlayer p = LoopOf(e);
        for (int Block = 0; Block < 200; ++Block) {
            const int n = int(Random() % 512);
            const bool Connected = Random() % 5 != 0;
            std::vector<float> NoteIn(n), TriggerIn(n), Note(n), Trigger(n), LoopNote(n), LoopTrigger(n);
            float Level = 0.0f;
            for (int i = 0; i < n; ++i) {
                if (Random() % 60 == 0) Level = Level > 0.0f ? 0.0f : 0.7f;
                TriggerIn[i] = Random() % 300 == 0 ? std::numeric_limits<float>::quiet_NaN() : Level;
                NoteIn[i] = TavrinPlugin::EncodePitch(float(Random() % 13000));
            }
            const float *In = Connected ? TriggerIn.data() : nullptr;
            int i = 0;
            while (i < n) {
                const int Edge = e.NextLatchChange(In, i, n);
                while (i < Edge) {
                    const float Pitch = TavrinPlugin::EncodePitch(e.OutFrequency), Held = e.OutTrigger;
                    const int k = e.Advance(Edge - i, -1.0f, e.Triggered ? 1.0f : 0.0f);
                    std::fill(Note.begin() + i, Note.begin() + i + k, Pitch);
                    std::fill(Trigger.begin() + i, Trigger.begin() + i + k, Held);
                    i += k;
                }
                if (i == n) break;
                e.Run(NoteIn.data() + i, In ? In + i : nullptr, Note.data() + i, Trigger.data() + i, 1);
                ++i;
            }
            PlaySampleLoop(p, Pattern, NoteIn.data(), In, LoopNote.data(), LoopTrigger.data(), n);
            for (int s = 0; s < n; ++s) {
                ASSERT_EQ(Bits(Note[s]), Bits(LoopNote[s])) << "block " << Block << " sample " << s;
                ASSERT_EQ(Bits(Trigger[s]), Bits(LoopTrigger[s])) << "block " << Block << " sample " << s;
            }
            ASSERT_NO_FATAL_FAILURE(ExpectSame(e, p));
        }
    }
}

// Steps 22048 samples apart at 44100 Hz (the default half second), on ".Oo": a new module
// first steps onto index 1. A rising trigger steps at once and restarts the clock.
TEST(Advance, ReturnsTheSampleAfterWhichTheOutputsChange) {
    const HostInfo Host = TestHost(1, 44100);
    gremmelEngine e;
    e.Initialise(&Host);
    e.Patterns[0].CurrentString = ".Oo";
    EXPECT_EQ(e.Advance(100), 100);
    EXPECT_EQ(e.OutTrigger, 0.0f);
    EXPECT_EQ(e.Advance(INT_MAX), 22048 - 100);
    EXPECT_EQ(e.OutFrequency, NoteTable[64]);
    EXPECT_EQ(e.OutTrigger, 1.0f);
    EXPECT_EQ(e.Advance(1000000), 22048);
    EXPECT_EQ(e.OutTrigger, 0.0f);
    EXPECT_EQ(e.Advance(0), 0);

    // "!" on the restart's own sample, "O" a step later, at the note "note in" carried.
    e.Patterns[0].CurrentString = "!O";
    EXPECT_EQ(e.Advance(1000000, TavrinPlugin::EncodePitch(440.01f), 1.0f), 1 + 22048);
    EXPECT_EQ(e.InNote, 69);
    EXPECT_EQ(e.OutFrequency, 440.0f);
    // Held high, the trigger restarts nothing more: the end of the string, then "!" again.
    EXPECT_EQ(e.Advance(2 * 22048, -1.0f, 1.0f), 2 * 22048);
    EXPECT_EQ(e.Position, 0);
}

// A block with "trigger in" unconnected reads 0.0 there, so a latch that a held trigger
// left high falls, and the next rise restarts the pattern.
TEST(Advance, RunWithoutTriggerInLowersTheLatch) {
    const HostInfo Host = TestHost(1, 48000);
    gremmelEngine e;
    e.Initialise(&Host);
    e.Patterns[0].CurrentString = "O.....";
    LoopPlayer p = LoopOf(e);
    const std::vector<float> High(64, 1.0f);
    for (const float *Trigger : {High.data(), static_cast<const float *>(nullptr), High.data()}) {
        e.Run(nullptr, Trigger, nullptr, nullptr, 64);
        PlaySampleLoop(p, e.Patterns[0].CurrentString, nullptr, Trigger, nullptr, nullptr, 64);
        ASSERT_NO_FATAL_FAILURE(ExpectSame(e, p));
    }
}

TEST(Advance, AllocatesNothing) {
    const HostInfo Host = TestHost(1, 48000);
    gremmelEngine e;
    e.Initialise(&Host);
    e.Clear();
    for (int i = 0; i < 4; ++i) e.Push();
    e.StepTime = 0.002f;
    AllocationProbe::Reset();
    for (int Call = 0; Call < 20000; ++Call) e.Advance(256, -1.0f, Call % 500 < 3 ? 1.0f : 0.0f);
    EXPECT_EQ(AllocationProbe::Count, 0);
}
