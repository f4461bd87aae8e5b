// Module life cycles must give back every byte: construct, Initialise, 100 blocks, write
// and read the patch, (now and then the pattern commands), destroy. In a sanitizer build
// LeakSanitizer checks the whole process after the cycles; otherwise the replaced global
// operator new and delete (AllocationProbe) count the blocks still live.
// scripts/valgrind.sh runs the same test under valgrind with GREMMEL_LEAK_CYCLES=1000.
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "support/AllocationProbe.h"
#include "support/TestHost.h"

#ifdef GREMMEL_ASAN
#include <sanitizer/lsan_interface.h>
#define GREMMEL_LSAN 1
#endif

namespace {

int Cycles() {
    const char *e = std::getenv("GREMMEL_LEAK_CYCLES");
    return e ? std::atoi(e) : 10000;
}

void Cycle(const HostInfo &host, int n) {
    gremmel *m = new gremmel;
    m->Initialise(&host);
    for (int b = 0; b < 100; ++b) m->Execute();
    if (n % 10 == 0) {
        m->Clear();
        m->Push();
        m->Breed();
    }
    std::stringstream patch;
    m->StreamOut(patch);
    m->StreamIn(patch);
    delete m;
}

}  // namespace

TEST(LeakCycles, ModuleLifeCyclesReleaseEverything) {
    const HostInfo host = TestHost(64);
    // The first cycle may set up the library's and the toolkit's own lasting state.
    Cycle(host, 0);
    const long before = AllocationProbe::Live;
    const int cycles = Cycles();
    for (int n = 1; n <= cycles; ++n) {
        Cycle(host, n);
        ASSERT_EQ(before, AllocationProbe::Live) << "blocks left live after cycle " << n;
    }
    RecordProperty("cycles", cycles);
#ifdef GREMMEL_LSAN
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "LeakSanitizer found leaks (see above)";
#endif
}
