// Running out of memory. The replaced operator new (AllocationProbe) can make the k-th
// allocation from now fail; a test walks k over every allocation an operation makes. A Push that
// fails must raise std::bad_alloc and leave all four patterns and Generations as they
// were; the other operations must leave a consistent, usable module, and a failed
// construction must give back everything it took. A forked child with an address-space
// limit repeats the Push case with real exhaustion.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// Runs Op with the k-th allocation failing, for k = 0, 1, ... until Op gets through;
// After(k) checks the module after each failure. Returns the number of failures seen.
int FailEachAllocation(const std::function<void()> &Op, const std::function<void(long)> &After) {
    for (long k = 0;; ++k) {
        AllocationProbe::FailIn = k;
        bool failed = false;
        try {
            Op();
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        AllocationProbe::FailIn = -1;
        if (!failed) return int(k);
        After(k);
        if (::testing::Test::HasFatalFailure()) return int(k);
    }
}

struct Fixture {
    HostInfo Host = PatchProbe::ProbeHost();
    gremmel M;
    Fixture() {
        M.Initialise(&Host);
        std::srand(5);
        M.Clear();
        M.Push();
        M.Push();
    }
};

}  // namespace

TEST(OutOfMemory, FailedPushLeavesPatternsAndGenerationsAsTheyWere) {
    Fixture f;
    const std::string before = PatchProbe::TextOf(f.M);
    const int failures = FailEachAllocation(
        [&] { f.M.Push(); },
        [&](long k) { ASSERT_EQ(before, PatchProbe::TextOf(f.M)) << "after allocation " << k << " of Push failed"; });
    EXPECT_GT(failures, 0);
    // Clear and two Pushes made 3 generations; the Push that got through adds one.
    EXPECT_EQ(4, f.M.Generations);
}

TEST(OutOfMemory, FailedBreedLeavesEveryPatternAsItWas) {
    Fixture f;
    f.M.Current = 1;
    const std::string before = PatchProbe::TextOf(f.M);
    const int failures = FailEachAllocation(
        [&] { f.M.Breed(); },
        [&](long k) { ASSERT_EQ(before, PatchProbe::TextOf(f.M)) << "after allocation " << k << " of Breed failed"; });
    EXPECT_GT(failures, 0);
}

TEST(OutOfMemory, OtherOperationsLeaveAUsableModule) {
    std::stringstream text;
    {
        Fixture g;
        g.M.StreamOut(text);
    }
    const std::pair<const char *, std::function<void(gremmel &)>> ops[] = {
        {"Breed", [](gremmel &m) { m.Breed(); }},
        {"Clear", [](gremmel &m) { m.Clear(); }},
        {"StreamIn",
         [&](gremmel &m) {
             std::istringstream in(text.str());
             m.StreamIn(in);
         }},
    };
    for (const auto &op : ops) {
        Fixture f;
        const int failures =
            FailEachAllocation([&] { op.second(f.M); },
                               [&](long k) {
                                   ASSERT_EQ("", PatchProbe::Consistency(f.M)) << op.first << ", allocation " << k;
                                   ASSERT_EQ("", PatchProbe::Play(f.M, 2, true)) << op.first << ", allocation " << k;
                               });
        EXPECT_GT(failures, 0) << op.first;
    }
}

TEST(OutOfMemory, FailedConstructionGivesEverythingBack) {
    const long live = AllocationProbe::Live;
    const int failures = FailEachAllocation([] { delete new gremmel; },
                                            [&](long k) {
                                                ASSERT_EQ(live, AllocationProbe::Live)
                                                    << "blocks kept after allocation " << k
                                                    << " of the constructor failed";
                                            });
    EXPECT_GT(failures, 0);
}

#ifndef GREMMEL_ASAN
// The sanitizer runtime reserves far more address space than any limit this could set.
TEST(OutOfMemory, PushAgainstAnAddressSpaceLimit) {
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        Fixture f;
        // Pattern 0 triples with every Push, so memory runs out within a few dozen.
        f.M.Patterns[0].Kill();
        f.M.Patterns[0].AddRule('0', "0+0");
        f.M.Patterns[0].CurrentString = "0";
        long pages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        rlimit lim;
        getrlimit(RLIMIT_AS, &lim);
        lim.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (192UL << 20);
        if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
        for (int n = 0; n < 64; ++n) {
            // Lengths and a hash of every string stand for the state: a copy would
            // take the memory the Push needs.
            unsigned long long sum = 0;
            for (const LSys &p : f.M.Patterns)
                for (char c : p.CurrentString) sum = sum * 1099511628211ULL + (unsigned char)c;
            const int gens = f.M.Generations;
            try {
                f.M.Push();
            } catch (const std::bad_alloc &) {
                unsigned long long now = 0;
                for (const LSys &p : f.M.Patterns)
                    for (char c : p.CurrentString) now = now * 1099511628211ULL + (unsigned char)c;
                _exit(now == sum && gens == f.M.Generations ? 0 : 1);
            }
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_NE(2, WEXITSTATUS(status)) << "64 Pushes never ran out of memory";
    EXPECT_NE(3, WEXITSTATUS(status)) << "setrlimit failed";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the failed Push changed the patterns or Generations";
}
#endif
