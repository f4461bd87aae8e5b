// save() on another thread while run() plays and the worker pushes and undoes: every saved
// text is whole and consistent, its generation count matching the patterns it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "lv2/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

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
    struct Join {
        std::atomic<bool> &Done;
        std::thread &t;
        ~Join() {
            Done = true;
            t.join();
        }
    } Joiner{Done, Saver};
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
