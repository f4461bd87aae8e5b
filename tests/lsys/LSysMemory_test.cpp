// What the engine asks of the heap: reading never reserves memory for data that has
// not arrived, and a rewriting step allocates its output once, not per symbol.
// AllocationProbe replaces the global allocator of this test program to watch the requests.
#include "lsys/LSys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/AllocationProbe.h"

namespace {

TEST(LSysMemory, HugeAnnouncedCountsReserveNothing) {
    const char *texts[] = {
        "1 1000000000000 abc",       "1 2000000000 ",
        "1 1 02000000000\n",         "1 1 02000000000\n0 3 abc\n1 3 def\n",
        "1 1 01\n0 1000000000000 x", "1 9223372036854775807 x",
    };
    for (const char *t : texts) {
        std::istringstream in(t);
        LSys l;
        AllocationProbe::Reset();
        l.StreamIn(in);
        const std::size_t Largest = AllocationProbe::Largest;
        EXPECT_LT(Largest, 4096u) << t;
        EXPECT_EQ(l.NumRules, static_cast<int>(l.RuleHeads.size())) << t;
    }
}

TEST(LSysMemory, ProcessAllocatesItsOutputOnce) {
    LSys l;
    l.AddRule('0', "0+1.");
    l.AddRule('1', "1-0o");
    l.AddRule('2', std::string(100, '!'));
    l.CurrentString = "0";
    for (int i = 0; i < 16; ++i) l.Process();
    l.CurrentString += "2222";
    ASSERT_GT(l.CurrentString.size(), 100000u);
    AllocationProbe::Reset();
    l.Process();
    const long Count = AllocationProbe::Count;
    const std::size_t Largest = AllocationProbe::Largest;
    EXPECT_EQ(Count, 1);
    EXPECT_GE(Largest, l.CurrentString.size());
}

}  // namespace
