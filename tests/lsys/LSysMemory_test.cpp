// What the engine asks of the heap: reading never reserves memory for data that has
// not arrived, and a rewriting step allocates its output once, not per symbol.
// Replaces the global allocator of this test program to watch the requests.
#include "lsys/LSys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {
bool Watching = false;
std::size_t Count = 0;
std::size_t Largest = 0;

void *Allocate(std::size_t n) {
    if (Watching) {
        ++Count;
        if (n > Largest) Largest = n;
    }
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

struct Watch {
    Watch() {
        Count = 0;
        Largest = 0;
        Watching = true;
    }
    ~Watch() { Watching = false; }
};
} // namespace

void *operator new(std::size_t n) { return Allocate(n); }
void *operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(LSysMemory, HugeAnnouncedCountsReserveNothing) {
    const char *texts[] = {
        "1 1000000000000 abc",
        "1 2000000000 ",
        "1 1 02000000000\n",
        "1 1 02000000000\n0 3 abc\n1 3 def\n",
        "1 1 01\n0 1000000000000 x",
        "1 9223372036854775807 x",
    };
    for (const char *t : texts) {
        std::istringstream in(t);
        LSys l;
        {
            Watch w;
            l.StreamIn(in);
        }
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
    {
        Watch w;
        l.Process();
    }
    EXPECT_EQ(Count, 1u);
    EXPECT_GE(Largest, l.CurrentString.size());
}

} // namespace
