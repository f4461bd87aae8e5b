// Running out of memory while the commands record their states, and while undoing. The
// replaced operator new (AllocationProbe) makes the k-th allocation from now fail, for every k an
// operation makes. A command either fails as it does without a history (everything as it
// was) or runs to the very result a module without a history reaches; undo never fails.
#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "support/AllocationProbe.h"
#include "support/PatchProbe.h"

namespace {

std::size_t Counted(const PatternHistory &h) {
    std::size_t n = 0;
    for (const auto &s : h.UndoSide) n += PatternHistory::TextSize(s);
    for (const auto &s : h.RedoSide) n += PatternHistory::TextSize(s);
    return n;
}

// A module with two states to undo and one to redo.
void Prepare(gremmel &m) {
    std::srand(8);
    m.Mutation = 50;
    m.Clear();
    m.Push();
    m.Push();
    m.Push();
    ASSERT_TRUE(m.Undo());
}

}  // namespace

TEST(HistoryOutOfMemory, CommandsFailAsBeforeOrReachThePlainResult) {
    const std::pair<const char *, std::function<void(gremmel &)>> Commands[] = {
        {"Push", [](gremmel &m) { m.Push(); }},
        {"Breed", [](gremmel &m) { m.Breed(); }},
        {"Clear", [](gremmel &m) { m.Clear(); }},
    };
    for (const auto &c : Commands) {
        // The plain result: the same command on a module that read the same text and so
        // has no history, from the same rand() state.
        gremmel Start;
        Prepare(Start);
        const std::string Before = PatchProbe::TextOf(Start);
        gremmel Plain;
        std::istringstream In(Before);
        ASSERT_TRUE(Plain.Load(In));
        std::srand(21);
        c.second(Plain);
        const std::string Result = PatchProbe::TextOf(Plain);

        int Failed = 0, Unrecorded = 0;
        for (long k = 0;; ++k) {
            gremmel m;
            Prepare(m);
            const std::size_t Kept = m.History.UndoSide.size();
            std::srand(21);
            AllocationProbe::FailIn = k;
            bool Threw = false;
            try {
                c.second(m);
            } catch (const std::bad_alloc &) {
                Threw = true;
            }
            const bool Hit = AllocationProbe::FailIn == -1;
            AllocationProbe::FailIn = -1;
            ASSERT_EQ(Counted(m.History), m.History.Bytes) << c.first << ", allocation " << k;
            if (Threw) {
                ++Failed;
                ASSERT_EQ(Before, PatchProbe::TextOf(m)) << c.first << ", allocation " << k;
                continue;
            }
            ASSERT_EQ(Result, PatchProbe::TextOf(m)) << c.first << ", allocation " << k;
            ASSERT_TRUE(m.History.RedoSide.empty()) << c.first << ", allocation " << k;
            if (!Hit) break;
            // The failure hit the recording: the state is not kept, the older ones are.
            ++Unrecorded;
            ASSERT_EQ(Kept, m.History.UndoSide.size()) << c.first << ", allocation " << k;
        }
        EXPECT_GT(Failed, 0) << c.first;
        EXPECT_GT(Unrecorded, 0) << c.first;
    }
}

TEST(HistoryOutOfMemory, UndoAlwaysGetsThrough) {
    gremmel Plain;
    Prepare(Plain);
    ASSERT_TRUE(Plain.Undo());
    const std::string Undone = PatchProbe::TextOf(Plain);
    int Lost = 0;
    for (long k = 0;; ++k) {
        gremmel m;
        Prepare(m);
        const std::string Now = PatchProbe::TextOf(m);
        AllocationProbe::FailIn = k;
        const bool Done = m.Undo();
        const bool Hit = AllocationProbe::FailIn == -1;
        AllocationProbe::FailIn = -1;
        ASSERT_TRUE(Done) << "allocation " << k;
        ASSERT_EQ(Undone, PatchProbe::TextOf(m)) << "allocation " << k;
        ASSERT_EQ(Counted(m.History), m.History.Bytes) << "allocation " << k;
        if (!Hit) {
            ASSERT_TRUE(m.Redo());
            ASSERT_EQ(Now, PatchProbe::TextOf(m));
            break;
        }
        // No room on the redo side: the present is not kept there, the later state is.
        ASSERT_EQ(1u, m.History.RedoSide.size()) << "allocation " << k;
        ++Lost;
    }
    EXPECT_GT(Lost, 0);
}
