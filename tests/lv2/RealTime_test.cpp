// run() allocates, frees, locks and sleeps nothing, over 10^5 blocks with every command, a
// UI request, MIDI notes and restores between them (the worker runs between blocks, and
// only run() and work_response() are counted).
#include "support/CallCounter.h"

#include <gtest/gtest.h>

#include <string>

#include "lv2/shared/gremmelURIs.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"

TEST(LV2RealTime, RunCallsNothingThatWaitsOverAHundredThousandBlocks) {
    // The order gives undo and redo something to act on: both follow pushes and a breed.
    const char *Commands[] = {"clear", "push", "push", "breed", "undo", "redo", "push", "clear"};
    const std::string Texts[] = {HostFixtures::GremmelText("O+o-!O.o", "0.001"),
                                 HostFixtures::GremmelText("OoOo", "0")};
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, 48000.0);
        h.PlayAsModule();
        h.Counting = &CallCounter::InExecute;
        // The tally is shared by both passes, so it is zeroed after the instance is built;
        // otherwise the setup and the first plug-in's calls would count against this one.
        CallCounter::Loop = {};
        long NotesOut = 0;
        // 100000 blocks of 64 frames are about 133 seconds of audio at 48 kHz.
        for (int b = 0; b < 100000; ++b) {
            // Each command is held for one block and released in the next, so the two pushes in a
            // row are separate presses. Block 1500 gives 1500 / 500 % 8 = 3, "breed"; the list is
            // gone through 25 times.
            if (b % 500 == 0) h.Set(Commands[(b / 500) % 8], 1.0f);
            if (b % 500 == 1) h.Set(Commands[(b / 500) % 8], 0.0f);
            if (b % 5000 == 250) {
                // Block 250 of each 5000 falls midway between two commands, and the two texts
                // alternate.
                ASSERT_EQ(h.RestoreText(Texts[(b / 5000) % 2]), LV2_STATE_SUCCESS);
            }
            if (b % 700 == 3) h.AddObject(5, LilvHost::Map(gremmelURIs::Request));
            // The offset b % 64 stays inside the 64-frame block. As 300 is a multiple of 30, b %
            // 30 is 7 each time, so the note is 47; two blocks later (b - 2) % 30 gives 7 again
            // and releases that same note.
            if (b % 300 == 7) h.AddMidi(b % 64, {0x90, uint8_t(40 + b % 30), 100});
            if (b % 300 == 9) h.AddMidi(0, {0x80, uint8_t(40 + (b - 2) % 30), 0});
            if (b % 1000 == 11) h.Set("speed", float(b % 7) / 7.0f);
            h.Run(64);
            NotesOut += static_cast<long>(h.MidiOut.size());
            h.RunWorker();
        }
        EXPECT_EQ(CallCounter::Loop.Allocations, 0);
        EXPECT_EQ(CallCounter::Loop.Frees, 0);
        EXPECT_EQ(CallCounter::Loop.Locks, 0);
        EXPECT_EQ(CallCounter::Loop.Sleeps, 0);
        // Zero calls would prove little if the plug-in had stayed silent or ignored the commands,
        // so both are checked too.
        EXPECT_GT(NotesOut, 1000) << "the blocks played notes";
        EXPECT_GT(h.Get("generations"), 0.0f) << "the commands ran";
    }
}

// Scale, range, channel, velocity, tempo, division and the choice of clock all move while
// notes play and keys come in: run() still allocates nothing.
TEST(LV2RealTime, MovingTheInstrumentsControlsAllocatesNothing) {
    const std::string Texts[] = {HostFixtures::GremmelText("O+o-!O.o", "0.001")};
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, 48000.0);
        // Restored before counting starts, so the cost of loading the state stays out of the
        // tally.
        ASSERT_EQ(h.RestoreText(Texts[0]), LV2_STATE_SUCCESS);
        h.Counting = &CallCounter::InExecute;
        CallCounter::Loop = {};
        long NotesOut = 0;
        for (int b = 0; b < 20000; ++b) {
            // Each value is held for the divisor's number of blocks, then steps: at block 1234,
            // 1234 / 50 % 13 = 11. The divisors differ, so the controls drift against each other
            // and meet in many combinations.
            h.Set("scale", float(b / 50 % 13));
            h.Set("root", float(b / 70 % 12));
            h.Set("low", float(b / 90 % 60));
            // Low spans 0 to 59 and high 60 to 127, so the range never turns inside out.
            h.Set("high", float(60 + b / 110 % 68));
            h.Set("channel", float(1 + b / 130 % 16));
            h.Set("velocity", float(1 + b / 30 % 127));
            h.Set("tempo", float(20 + b / 40 % 280));
            h.Set("division", float(b / 400 % 9));
            h.Set("pace", float(b / 1000 % 2));
            // With pace flipping every 1000 blocks and sync every 3000, all four pairings occur
            // within the first 6000.
            h.Set("sync", float(b / 3000 % 2));
            h.Set("loop", float(b / 60 % 6));
            h.Set("density", float(b / 20 % 101));
            h.Set("accent", float(b / 25 % 128));
            h.Set("spread", float(b / 35 % 41));
            h.Set("gate", float(b / 45 % 101));
            h.Set("swing", float(50 + b / 55 % 26));
            if (b % 300 == 7) h.AddMidi(b % 64, {0x90, uint8_t(40 + b % 30), 100});
            if (b % 300 == 9) h.AddMidi(0, {0x80, uint8_t(40 + (b - 2) % 30), 0});
            h.Run(64);
            NotesOut += static_cast<long>(h.MidiOut.size());
            h.RunWorker();
        }
        EXPECT_EQ(CallCounter::Loop.Allocations, 0);
        EXPECT_EQ(CallCounter::Loop.Frees, 0);
        EXPECT_EQ(CallCounter::Loop.Locks, 0);
        EXPECT_GT(NotesOut, 100) << "the blocks played notes";
    }
}

// The count reaches into the plug-in: without a worker the commands run inside run().
TEST(LV2RealTime, WithoutAWorkerTheCommandsAllocateInRun) {
    LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
    h.Counting = &CallCounter::InExecute;
    CallCounter::Loop = {};
    h.Set("clear", 1.0f);
    h.Run(64);
    // This is the control for the zero counts above: a counter blind to the plug-in's own
    // allocations would pass those tests and fail here.
    EXPECT_GT(CallCounter::Loop.Allocations, 0);
    // One run() with no RunWorker() after it is enough, which shows the clear finished inside that
    // call.
    EXPECT_EQ(h.Get("generations"), 1.0f);
}
