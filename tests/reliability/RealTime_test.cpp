// Execute's sample loop must not allocate, free, lock or sleep. CallCounter interposes the
// allocation, lock and sleep calls and Fl::check itself: the toolkit pass that ends every
// block is counted and timed apart, so the sample loop's own count has to be exactly zero.
//
// Design, to stay within a few seconds: 10^6 blocks whose sizes are drawn from 0 to 4096,
// most of them small (80 % up to 64, 17 % up to 512, 3 % up to 4096; 0, 1 and 4096
// forced now and then), about 1.4 * 10^8 samples in all. The output buffers are 4096
// long and the host record's BufferSize is changed before each block. Between blocks the
// pattern commands, the selection and the settings change, and the inputs carry a
// trigger pulse train and a moving note, so every branch of the loop runs.
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "support/CallCounter.h"
#include "support/TestHost.h"

namespace {

constexpr int MaxBlock = 4096;

int DrawBlockSize(std::mt19937 &r, long n) {
    if (n % 1000 == 0) return 0;
    if (n % 1000 == 1) return 1;
    if (n % 1000 == 2) return MaxBlock;
    const int band = int(r() % 100);
    if (band < 80) return int(r() % 65);
    if (band < 97) return 65 + int(r() % 448);
    return 513 + int(r() % (MaxBlock - 512));
}

// What the window's callbacks would do between two blocks.
void Between(gremmel &m, std::mt19937 &r, long n) {
    if (n % 500 == 0) {
        switch (r() % 3) {
        case 0:
            m.Push();
            break;
        case 1:
            m.Breed();
            break;
        default:
            m.Clear();
            break;
        }
        // Keeps the strings (and the commands' cost) bounded.
        for (const LSys &p : m.Patterns)
            if (p.CurrentString.size() > 20000) {
                m.Clear();
                break;
            }
    }
    if (n % 97 == 0) m.SetCurrent(int(r() % 4));
    if (n % 89 == 0) m.SetNoteCut(r() % 2);
    if (n % 83 == 0) m.SetStepTime(float(r() % 1000) * 1e-5f);
}

}  // namespace

TEST(RealTime, ExecuteNeitherAllocatesNorLocksNorSleeps) {
    HostInfo host = TestHost(MaxBlock);
    gremmel m;
    m.Initialise(&host);

    // A trigger pulse every 300 samples and a note sweeping through the table's range.
    Sample trigger(MaxBlock), note(MaxBlock);
    for (int i = 0; i < MaxBlock; ++i) {
        trigger.Set(i, (i % 300) < 150 ? 1.0f : 0.0f);
        note.Set(i, -1.0f + 2.0f * float(i) / MaxBlock);
    }
    m.SetInput(0, &note);
    m.SetInput(1, &trigger);

    std::mt19937 r(12345);
    const long blocks = 1000000;
    long long samples = 0;
    for (long n = 0; n < blocks; ++n) {
        Between(m, r, n);
        host.BufferSize = DrawBlockSize(r, n);
        samples += host.BufferSize;
        CallCounter::InExecute = true;
        m.Execute();
        CallCounter::InExecute = false;
        const CallCounter::Counts &c = CallCounter::Loop;
        ASSERT_EQ(0, c.Total()) << "block " << n << " of " << host.BufferSize << " samples: " << c.Allocations
                                << " allocations, " << c.Frees << " frees, " << c.Locks << " locks, " << c.Sleeps
                                << " sleeps";
    }
    m.SetInput(0, nullptr);
    m.SetInput(1, nullptr);
    EXPECT_EQ(blocks, CallCounter::ToolkitCalls) << "Execute should end every block with one toolkit pass";

    // The toolkit pass, with no display open here (the window test measures it shown).
    const CallCounter::Counts &t = CallCounter::Toolkit;
    const double us = 1e6 * CallCounter::ToolkitSeconds / double(CallCounter::ToolkitCalls);
    std::printf("%ld blocks, %lld samples; toolkit pass: %.3f us each, %ld allocations, %ld frees, "
                "%ld locks, %ld sleeps in all\n",
                blocks, samples, us, t.Allocations, t.Frees, t.Locks, t.Sleeps);
    RecordProperty("samples", std::to_string(samples));
    RecordProperty("toolkit_pass_us", std::to_string(us));
    RecordProperty("toolkit_allocations", std::to_string(t.Allocations));
}

// The interposers must see what they are meant to see, or a zero above proves nothing.
TEST(RealTime, CountersSeeAllocationsLocksAndSleeps) {
    CallCounter::Counts &Loop = CallCounter::Loop;
    const CallCounter::Counts saved = Loop;
    CallCounter::InExecute = true;
    ::operator delete(::operator new(16));
    pthread_mutex_t mu = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&mu);
    pthread_mutex_unlock(&mu);
    const timespec zero = {0, 0};
    nanosleep(&zero, nullptr);
#ifndef GREMMEL_ASAN
    void *volatile block = std::malloc(16);
    std::free(block);
#endif
    CallCounter::InExecute = false;
    EXPECT_GE(Loop.Allocations - saved.Allocations, 1);
    EXPECT_GE(Loop.Frees - saved.Frees, 1);
    EXPECT_EQ(1, Loop.Locks - saved.Locks);
    EXPECT_EQ(1, Loop.Sleeps - saved.Sleeps);
    Loop = saved;
}
