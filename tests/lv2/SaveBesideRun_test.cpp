// save() on another thread while run() plays and the worker pushes and undoes: every saved
// text is whole and consistent, its generation count matching the patterns it holds; and
// the generator saved beside them is the one that made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {

// Stops and joins the saver however the test leaves its scope, a failed assertion included.
struct JoinOnExit {
    std::atomic<bool> &Done;
    std::thread &t;
    ~JoinOnExit() {
        Done = true;
        t.join();
    }
};

}  // namespace

TEST(LV2SaveBesideRun, EverySavedTextIsOneConsistentState) {
    // Every pattern doubles with each Push (rule 0 -> "00"), so a pattern holds 2^g symbols
    // after g generations; undo takes a step back.
    const std::string Doubling = "1 1 01\n0 2 00\n\n";
    const std::string Start = "2  0.01 0 0 0 0 0 2 0 0 64 64\n" + Doubling + Doubling + Doubling + Doubling;
    LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::Thread);
    ASSERT_EQ(h.RestoreText(Start), LV2_STATE_SUCCESS);
    // Taken in by this block, so the first press is not adopted with the restored text.
    h.Run(64);

    std::atomic<bool> Done{false};
    std::atomic<int> Saves{0}, Bad{0}, Deepest{0};
    std::thread Saver([&] {
        while (!Done) {
            std::string Text;
            if (h.Save(Text) != LV2_STATE_SUCCESS) {
                ++Bad;
                continue;
            }
            gremmelEngine e;
            std::istringstream In(Text);
            bool Ok = e.Load(In);
            for (const LSys &p : e.Patterns) Ok = Ok && p.CurrentString.size() == (std::size_t(1) << e.Generations);
            if (!Ok) ++Bad;
            if (e.Generations > Deepest) Deepest = e.Generations;
            ++Saves;
        }
    });
    const JoinOnExit Joiner{Done, Saver};
    // Up to 2^18 symbols and back, a few times, in blocks of 64 samples about as fast as
    // they would come (each command waits for its result, for two seconds at most).
    auto Until = [&](float Generations) {
        for (int b = 0; b < 20000 && h.Get("generations") != Generations; ++b) {
            h.Run(64);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return h.Get("generations") == Generations;
    };
    for (int Round = 0; Round < 3; ++Round)
        for (const char *Command : {"push", "undo"})
            for (int k = 0; k < 18; ++k) {
                const bool Up = Command[0] == 'p';
                h.Set(Command, 1.0f);
                ASSERT_TRUE(Until(Up ? float(k + 1) : float(17 - k))) << Command << " " << k;
                h.Set(Command, 0.0f);
                h.Run(64);
            }
    Done = true;
    EXPECT_EQ(Bad, 0);
    EXPECT_GT(Saves, 20);
    EXPECT_GT(Deepest, 8) << "saves saw the patterns grow";
    EXPECT_EQ(h.Get("generations"), 0.0f);
}

// The same with Clear, whose numbers come from the instance's generator: each state saved
// beside run() and the worker pairs the patterns with the generator that made them, so an
// instance restored from it clears to the very patterns the saved one cleared to next.
TEST(LV2SaveBesideRun, EverySavedGeneratorBelongsToItsPatterns) {
    const LV2_URID Patch = LilvHost::Map(gremmelURIs::Patch);
    LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::Thread);
    h.Run(64);
    auto Patterns = [&](const LilvHost::StateMap &s) {
        const std::string &t = s.at(Patch).second;
        return t.substr(t.find('\n') + 1);
    };
    // The states in order: the first, then after each Clear (odd places) and each Push.
    std::vector<std::string> States;
    auto Keep = [&] {
        LilvHost::StateMap s;
        ASSERT_EQ(h.SaveAll(s), LV2_STATE_SUCCESS);
        States.push_back(Patterns(s));
    };
    auto Press = [&](const char *Command, float Generations) {
        h.Set(Command, 1.0f);
        for (int b = 0; b < 20000 && h.Get("generations") != Generations; ++b) {
            h.Run(64);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_EQ(h.Get("generations"), Generations) << Command;
        h.Set(Command, 0.0f);
        h.Run(64);
        Keep();
    };
    // A fresh instance has one generation, as Clear leaves it: a Push first, to wait for.
    Press("push", 2.0f);
    std::vector<LilvHost::StateMap> Saved;
    {
        std::atomic<bool> Done{false};
        std::mutex Lock;
        std::thread Saver([&] {
            while (!Done) {
                LilvHost::StateMap s;
                if (h.SaveAll(s) != LV2_STATE_SUCCESS) continue;
                std::lock_guard<std::mutex> One(Lock);
                if (Saved.size() < 300) Saved.push_back(std::move(s));
            }
        });
        const JoinOnExit Joiner{Done, Saver};
        // Clear gives one generation and Push two, so each command is a change to wait for.
        for (int k = 0; k < 20; ++k) {
            ASSERT_NO_FATAL_FAILURE(Press("clear", 1.0f));
            ASSERT_NO_FATAL_FAILURE(Press("push", 2.0f));
        }
    }
    // One more, so every saved state has the Clear after it.
    ASSERT_NO_FATAL_FAILURE(Press("clear", 1.0f));
    ASSERT_GT(Saved.size(), 20u);
    for (const LilvHost::StateMap &s : Saved) {
        const auto At = std::find(States.begin(), States.end(), Patterns(s));
        ASSERT_NE(At, States.end()) << "a saved state the instance never held";
        const std::size_t j = static_cast<std::size_t>(At - States.begin());
        const std::size_t Next = j % 2 ? j + 2 : j + 1;
        if (Next >= States.size()) continue;
        LilvHost Check(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
        ASSERT_EQ(Check.RestoreAll(s), LV2_STATE_SUCCESS);
        Check.Run(64);
        Check.Set("clear", 1.0f);
        Check.Run(64);
        LilvHost::StateMap After;
        ASSERT_EQ(Check.SaveAll(After), LV2_STATE_SUCCESS);
        EXPECT_EQ(Patterns(After), States[Next]) << "saved at state " << j;
    }
}
