// An instance over its life as a host drives it: saved and restored into another while it
// plays on, saved while a restore waits, answered late by its worker, deactivated and run
// for no samples. Each time the notes must come where an instance left alone plays them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lv2/shared/gremmelURIs.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;

// Notes a step apart at the module's Speed: a step every 0.0107 s, 513 samples, which no
// block size here divides, so a save falls anywhere between two steps.
const std::string Notes = HostFixtures::GremmelText("O+o+O-o.O+o-", "0.0107");

std::string Saved(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text;
}

// Blocks of 256 samples; the MIDI out of each, frames counted from the first.
std::vector<MidiMessage> Play(LilvHost &h, int Blocks, long long &Frame) {
    std::vector<MidiMessage> Out;
    for (int k = 0; k < Blocks; ++k, Frame += 256) {
        h.Run(256);
        for (const MidiMessage &m : h.MidiOut) Out.push_back({m.Frame + Frame, m.Bytes});
    }
    return Out;
}

// Rule 0 -> "00": a pattern holds 2^g symbols after g generations.
std::string DoublingText(int Generations) {
    const std::string Symbols(std::size_t(1) << Generations, '0');
    const std::string Pattern = "1 " + std::to_string(Symbols.size()) + " " + Symbols + "1\n0 2 00\n\n";
    return "2  0.5 0 0 0 0 " + std::to_string(Generations) + " 2 0 0 64 64\n" + Pattern + Pattern + Pattern + Pattern;
}

}  // namespace

// A session saved while it plays and reopened in another instance goes on in step with the
// first: the saved clock is the one the player had, not the one of its last step.
TEST(LV2Lifecycle, ASavedInstanceAndItsRestoredCopyPlayOnAlike) {
    for (int Before : {3, 7, 10}) {
        SCOPED_TRACE(testing::Message() << Before << " blocks before the save");
        LilvHost a(GREMMEL_URI_MIDI, Rate);
        a.PlayAsModule();
        ASSERT_EQ(a.RestoreText(Notes), LV2_STATE_SUCCESS);
        long long At = 0;
        Play(a, Before, At);
        const std::string Text = Saved(a);

        LilvHost b(GREMMEL_URI_MIDI, Rate);
        b.PlayAsModule();
        ASSERT_EQ(b.RestoreText(Text), LV2_STATE_SUCCESS);
        // The first block of each: b ends what it may have thought sounding, and starts the
        // sounding note afresh.
        long long AtB = At;
        Play(a, 1, At);
        Play(b, 1, AtB);
        const std::vector<MidiMessage> Heard = Play(a, 100, At), Copied = Play(b, 100, AtB);
        ASSERT_GT(Heard.size(), 10u);
        EXPECT_EQ(Copied, Heard);
    }
}

// A save between restore() and the block that takes it saves what was restored: the
// patterns and, beside them, the generator that breeds them.
TEST(LV2Lifecycle, ASaveWhileARestoreWaitsSavesItsGeneratorWithItsPatterns) {
    LilvHost Source(GREMMEL_URI_MIDI, Rate, LilvHost::WorkerKind::None);
    for (const char *Command : {"clear", "breed", "breed"}) {
        Source.Set(Command, 1.0f);
        Source.Run(64);
        Source.Set(Command, 0.0f);
        Source.Run(64);
    }
    LilvHost::StateMap Restored, Fresh, Waiting;
    ASSERT_EQ(Source.SaveAll(Restored), LV2_STATE_SUCCESS);

    LilvHost h(GREMMEL_URI_MIDI, Rate, LilvHost::WorkerKind::None);
    h.Run(64);
    ASSERT_EQ(h.SaveAll(Fresh), LV2_STATE_SUCCESS);
    ASSERT_NE(Fresh, Restored);
    ASSERT_EQ(h.RestoreAll(Restored), LV2_STATE_SUCCESS);
    ASSERT_EQ(h.SaveAll(Waiting), LV2_STATE_SUCCESS);
    EXPECT_EQ(Waiting, Restored);
}

// A reply that comes after a newer job went out answers a job long done: it swaps nothing.
TEST(LV2Lifecycle, ALateReplyWhileANewerJobIsOutIsIgnored) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    ASSERT_EQ(h.RestoreText(DoublingText(1)), LV2_STATE_SUCCESS);
    h.Run(64);
    ASSERT_TRUE(h.Settle());
    auto Push = [&h] {
        h.Set("push", 1.0f);
        h.Run(64);
        h.Set("push", 0.0f);
        h.Run(64);
    };
    Push();
    ASSERT_EQ(h.RunWorker(), 1);
    LilvHost::Ring::Slot First;
    ASSERT_TRUE(h.Replies.Take(First));
    ASSERT_TRUE(h.Replies.Put(First.Size, First.Data));
    ASSERT_TRUE(h.Settle());
    ASSERT_EQ(h.Get("generations"), 2.0f);

    // The second push's job is out; the first one's reply comes again.
    Push();
    h.Worker->work_response(lilv_instance_get_handle(h.Instance), First.Size, First.Data);
    h.Run(64);
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 3.0f);
    EXPECT_EQ(h.Get("length"), 8.0f);
    const std::string Text = Saved(h), Expected = DoublingText(3);
    EXPECT_EQ(Text.substr(Text.find('\n')), Expected.substr(Expected.find('\n')));
}

// A host that deactivates, activates and runs a block of no samples (as some do to settle
// their graph) loses no time: the notes after it come where they would have, under the own
// tempo and at Speed.
TEST(LV2Lifecycle, AZeroSampleBlockAfterReactivationKeepsTheNotesOnTime) {
    for (const float Pace : {0.0f, 1.0f}) {
        SCOPED_TRACE(Pace == 0.0f ? "own tempo" : "speed");
        LilvHost a(GREMMEL_URI_MIDI, Rate), b(GREMMEL_URI_MIDI, Rate);
        long long At = 0, AtB = 0;
        for (LilvHost *h : {&a, &b}) {
            // The own tempo at its fastest, a step every 1200 samples.
            h->Set("pace", Pace);
            h->Set("tempo", 300.0f);
            h->Set("division", 5.0f);
            ASSERT_EQ(h->RestoreText(Notes), LV2_STATE_SUCCESS);
        }
        Play(a, 9, At);
        Play(b, 9, AtB);
        b.Deactivate();
        b.Activate();
        b.Run(0);
        // b's first block ends the note and sends the sounding one again.
        Play(a, 1, At);
        Play(b, 1, AtB);
        const std::vector<MidiMessage> Heard = Play(a, 200, At), After = Play(b, 200, AtB);
        ASSERT_GT(Heard.size(), 10u);
        EXPECT_EQ(After, Heard);
    }
}
