// The player's block function against the plain sample-by-sample loop it replaces (the
// reference in support/SampleLoop.h): random patterns, trigger and note inputs (NaN samples too),
// block lengths, sample rates whose periods round in every way, clocks and step times from
// ordinary to absurd, and step times that change between blocks. Outputs and the whole player state must agree bit for
// bit.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "module/ClockWalk.h"
#include "module/NoteTable.h"
#include "module/gremmelEngine.h"
#include "support/SampleLoop.h"

TEST(BlockFunction, MatchesTheSampleBySampleLoopBitForBit) {
    const float Inf = std::numeric_limits<float>::infinity(), NaN = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 Random(12345);
    long Compared = 0;
    for (const SweepCase &c :
         Sweep({44100, 48000, 96000, 32768, 22050, 192000, 8000},
               {0.0f, 1e-5f, 1e-4f, 0.002f, 0.0123f, 0.05f, 0.5f, 0.49f, 3.0f, -1.0f, Inf, NaN, 1e-38f})) {
        SCOPED_TRACE(c);
        DrawnPlayer d(c, Random, "0.+-!Oo.", 40, 50);
        gremmelEngine &e = d.Engine;
        const std::string &Pattern = d.Pattern;
        LoopPlayer p = LoopOf(e);
        const bool Inputs = Random() % 4 != 0;
        for (int Block = 0; Block < 40; ++Block) {
            // Now and then another step time between blocks, as the speed control moves.
            if (Random() % 6 == 0) {
                const float Moved[] = {0.0f, 1e-4f, 0.002f, 0.01f, 0.05f};
                e.StepTime = p.Step = Moved[Random() % 5];
            }
            const int n = int(Random() % 600);
            std::vector<float> NoteIn(n), TriggerIn(n), Note(n), Trigger(n), RefNote(n), RefTrigger(n);
            // Pulses of random length, now and then a NaN or a level just at the threshold.
            float Level = 0.0f;
            for (int i = 0; i < n; ++i) {
                if (Random() % 97 == 0) Level = (Random() % 2) ? 0.8f : 0.0f;
                const unsigned r = Random() % 400;
                TriggerIn[i] = r == 0 ? NaN : r == 1 ? 0.01f : r == 2 ? 0.0099f : Level;
                NoteIn[i] = TavrinPlugin::EncodePitch(float(Random() % 13000));
            }
            e.Run(Inputs ? NoteIn.data() : nullptr, Inputs ? TriggerIn.data() : nullptr, Note.data(), Trigger.data(),
                  n);
            PlaySampleLoop(p, Pattern, Inputs ? NoteIn.data() : nullptr, Inputs ? TriggerIn.data() : nullptr,
                           RefNote.data(), RefTrigger.data(), n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(Bits(Note[i]), Bits(RefNote[i])) << "block " << Block << " sample " << i;
                ASSERT_EQ(Bits(Trigger[i]), Bits(RefTrigger[i])) << "block " << Block << " sample " << i;
            }
            ASSERT_EQ(PlayerDifference(e, p), "") << "block " << Block;
            Compared += n;
        }
    }
    EXPECT_GT(Compared, 5000000);
}

// Long stretches without a step: a clock walked over a whole minute in one block lands
// where a minute of single additions does, at every sample rate.
TEST(BlockFunction, ClockWalkedOverAMinuteEqualsItsAdditions) {
    for (int Rate : {44100, 48000, 96000, 32768, 11025}) {
        const float Period = static_cast<float>(1.0 / double(Rate));
        for (float Start : {0.0f, 0.25f, 1.5f}) {
            float Added = Start;
            for (int i = 0; i < Rate * 60; ++i) Added = Added + Period;
            EXPECT_EQ(Bits(ClockWalk::Advance(Start, Period, Rate * 60)), Bits(Added)) << Rate << " " << Start;
        }
    }
}
