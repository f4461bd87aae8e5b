// The history's bound on its states as well as its bytes, and the bytes an owner counts for
// each state beside its text: an owner whose states are small keeps no more than it asked.
#include <gtest/gtest.h>

#include <string>

#include "module/PatternHistory.h"

TEST(HistoryStates, EachBoundDropsTheOldestFirst) {
    struct Case {
        std::size_t Bound, MostStates, StateCost, Kept;
    };
    const Case Cases[] = {
        {1000, 3, 0, 3},    // the count alone
        {1000, 3, 100, 3},  //
        {400, 3, 100, 2},   // 150 bytes a state: two fit
        {400, 10, 0, 8},    // the text alone
        {1000, 0, 0, 0},    // nothing kept
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(::testing::Message() << c.Bound << " " << c.MostStates << " " << c.StateCost);
        PatternHistory h(c.Bound);
        h.MostStates = c.MostStates;
        h.StateCost = c.StateCost;
        for (int i = 0; i < 8; ++i) {
            PatternHistory::State s;
            s.Patterns[0].CurrentString.assign(50, 'x');
            s.Generations = i;
            h.Record(std::move(s));
        }
        ASSERT_EQ(h.UndoSide.size(), c.Kept);
        EXPECT_EQ(h.Bytes, c.Kept * (50 + c.StateCost));
        if (c.Kept) {
            EXPECT_EQ(h.UndoSide.front().Generations, int(8 - c.Kept));
        }
        // Undo and redo move states between the sides and keep the count.
        LSys Patterns[4];
        Patterns[0].CurrentString.assign(50, 'y');
        int Generations = 8;
        while (h.Undo(Patterns, Generations)) {}
        EXPECT_EQ(h.RedoSide.size(), c.Kept);
        EXPECT_EQ(h.Bytes, c.Kept * (50 + c.StateCost));
    }
}
