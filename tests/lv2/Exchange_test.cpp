// Who holds the patterns when, as a host sees it: every field of a restored text saved back
// beside run(), a restore of no property, a worker queue that never has room, and worker
// replies for no job outstanding.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;

std::string Saved(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text;
}

// Rule 0 -> "00": a pattern holds 2^g symbols after g generations.
const std::string Doubling = "1 1 01\n0 2 00\n\n";

std::string DoublingText(int Generations, const std::string &Current = "0") {
    const std::string Symbols(std::size_t(1) << Generations, '0');
    const std::string Pattern = "1 " + std::to_string(Symbols.size()) + " " + Symbols + "1\n0 2 00\n\n";
    return "2  0.5 0 0 0 " + Current + " " + std::to_string(Generations) + " 2 0 0 64 64\n" + Pattern + Pattern +
           Pattern + Pattern;
}

// Every pattern of a saved text holds 2^Generations symbols.
bool Consistent(const std::string &Text, int Generations) {
    gremmelEngine e;
    std::istringstream In(Text);
    if (!e.Load(In) || e.Generations != Generations) return false;
    for (const LSys &p : e.Patterns)
        if (p.CurrentString.size() != (std::size_t(1) << Generations)) return false;
    return true;
}

}  // namespace

// Each field of the settings line differs from a new instance's, and each must come back:
// from the restore not yet taken, and from the live player while run() goes on beside.
TEST(LV2Exchange, EveryFieldRestoredIsSavedBesideRun) {
    const std::string Text = "2  0.25 0.125 3 1 2 5 40 440 1 70 71\n" + Doubling + "1 2 +-1\n0 1 0\n\n" +
                             "1 3 O+o1\n0 2 00\n\n" + "1 1 .1\n0 1 0\n\n";
    {
        gremmelEngine Fresh;
        std::ostringstream Out;
        Fresh.StreamOut(Out);
        std::istringstream New(Out.str()), Ours(Text);
        std::string a, b;
        for (int Field = 0; Field < 12; ++Field) {
            New >> a;
            Ours >> b;
            if (Field > 0) {
                EXPECT_NE(a, b) << "field " << Field << " is a new instance's";
            }
        }
    }
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
    EXPECT_EQ(Saved(h), Text) << "the restore waiting for run()";

    // Blocks of no samples: the player takes the restore and publishes it, and moves on no further.
    h.Run(0);
    std::atomic<bool> Done{false};
    std::thread Runner([&] {
        while (!Done) h.Run(0);
    });
    int Mismatches = 0;
    for (int i = 0; i < 200; ++i) {
        std::string Got;
        if (h.Save(Got) != LV2_STATE_SUCCESS || Got != Text) ++Mismatches;
    }
    Done = true;
    Runner.join();
    EXPECT_EQ(Mismatches, 0);
    EXPECT_EQ(Saved(h), Text);
    EXPECT_EQ(h.Get("generations"), 5.0f);
    EXPECT_EQ(h.Get("length"), 3.0f) << "pattern 2 selected";
}

// An empty map resets the plug-in: a new instance's settings, and first patterns that play.
TEST(LV2Exchange, RestoreWithoutThePropertyResetsToDefaults) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    ASSERT_EQ(h.RestoreText(DoublingText(4, "2")), LV2_STATE_SUCCESS);
    h.Run(64);
    ASSERT_EQ(h.Get("length"), 16.0f);
    EXPECT_EQ(h.Restore("", 0, false), LV2_STATE_SUCCESS);
    h.Run(0);
    const std::string Text = Saved(h);
    gremmelEngine e;
    std::istringstream In(Text);
    ASSERT_TRUE(e.Load(In));
    EXPECT_EQ(e.StepTime, 0.5f);
    EXPECT_EQ(e.Current, 0);
    EXPECT_EQ(e.Position, -1) << "the first step plays the first symbol";
    EXPECT_EQ(e.NotePointer, 60);
    EXPECT_LT(e.Patterns[0].CurrentString.find('O'), 12u);
    EXPECT_EQ(h.Get("generations"), float(e.Generations));
    EXPECT_EQ(h.Get("length"), float(e.Patterns[0].CurrentString.size()));
}

// A host whose queue never has room: no command runs, but each restore is still taken at
// the next block, and the ports and save() agree on it.
TEST(LV2Exchange, AWorkerQueueAlwaysFullHoldsNoRestoreBack) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    const char Filler = 0;
    while (h.Jobs.Put(1, &Filler)) {}
    for (int g = 1; g <= 4; ++g) {
        SCOPED_TRACE(g);
        ASSERT_EQ(h.RestoreText(DoublingText(g)), LV2_STATE_SUCCESS);
        h.Run(0);
        EXPECT_EQ(h.Get("length"), float(1 << g));
        EXPECT_EQ(h.Get("generations"), float(g));
        EXPECT_EQ(Saved(h), DoublingText(g));
    }
    h.Set("push", 1.0f);
    h.Run(64);
    h.Run(64);
    EXPECT_EQ(h.Get("generations"), 4.0f);
}

// Hosts should deliver each reply once, for the job it answers; one that does otherwise
// must not swap the old patterns back, nor emptied or stray ones in.
TEST(LV2Exchange, RepliesForNoJobOutstandingAreIgnored) {
    enum Fault { Twice, AgainAfterTheJob, ToAnInstanceWithNoJob };
    for (const Fault f : {Twice, AgainAfterTheJob, ToAnInstanceWithNoJob}) {
        SCOPED_TRACE(f);
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        ASSERT_EQ(h.RestoreText(DoublingText(1)), LV2_STATE_SUCCESS);
        h.Run(64);
        h.RunWorker();
        h.Set("push", 1.0f);
        h.Run(64);
        h.Set("push", 0.0f);
        ASSERT_EQ(h.RunWorker(), 1);
        LilvHost::Ring::Slot Reply;
        ASSERT_TRUE(h.Replies.Take(Reply));
        auto Deliver = [&Reply](LilvHost &To) {
            To.Worker->work_response(lilv_instance_get_handle(To.Instance), Reply.Size, Reply.Data);
        };
        if (f == ToAnInstanceWithNoJob) {
            LilvHost Other(GREMMEL_URI_MIDI, Rate);
            ASSERT_EQ(Other.RestoreText(DoublingText(3)), LV2_STATE_SUCCESS);
            Other.Run(64);
            Deliver(Other);
            ASSERT_TRUE(Other.Settle());
            EXPECT_EQ(Other.Get("length"), 8.0f);
            EXPECT_TRUE(Consistent(Saved(Other), 3));
        }
        ASSERT_TRUE(h.Replies.Put(Reply.Size, Reply.Data));
        if (f == Twice) {
            ASSERT_TRUE(h.Replies.Put(Reply.Size, Reply.Data));
        }
        ASSERT_TRUE(h.Settle());
        if (f == AgainAfterTheJob) {
            Deliver(h);
            ASSERT_TRUE(h.Settle());
        }
        EXPECT_EQ(h.Get("generations"), 2.0f);
        EXPECT_EQ(h.Get("length"), 4.0f);
        EXPECT_TRUE(Consistent(Saved(h), 2));
    }
}
