// Execute's sample loop must not allocate, free, lock or sleep. This executable interposes
// the allocation functions (operator new always; the C allocator too outside sanitizer
// builds, whose runtime owns malloc), the mutex, semaphore and sleep calls, and
// Fl::check itself: the toolkit pass that ends every block is counted and timed apart,
// so the sample loop's own count has to be exactly zero.
//
// Design, to stay within a few seconds: 10^6 blocks whose sizes are drawn from 0 to 4096,
// most of them small (80 % up to 64, 17 % up to 512, 3 % up to 4096; 0, 1 and 4096
// forced now and then), about 1.4 * 10^8 samples in all. The output buffers are 4096
// long and the host record's BufferSize is changed before each block. Between blocks the
// pattern commands, the selection and the settings change, and the inputs carry a
// trigger pulse train and a moving note, so every branch of the loop runs.
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "module/gremmel.h"

namespace {

// Where a counted call happened: in Execute outside the toolkit pass, or in the pass.
struct Counts {
    long Allocations = 0, Frees = 0, Locks = 0, Sleeps = 0;
    long Total() const { return Allocations + Frees + Locks + Sleeps; }
};
bool InExecute = false;
bool InToolkit = false;
Counts Loop, Toolkit;
long ToolkitCalls = 0;
double ToolkitSeconds = 0;

Counts *Where() {
    if (InToolkit) return &Toolkit;
    return InExecute ? &Loop : nullptr;
}
void CountAllocation() {
    if (Counts *c = Where()) ++c->Allocations;
}
void CountFree() {
    if (Counts *c = Where()) ++c->Frees;
}
void CountLock() {
    if (Counts *c = Where()) ++c->Locks;
}
void CountSleep() {
    if (Counts *c = Where()) ++c->Sleeps;
}

template <typename F>
F Next(const char *Name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}

using CheckFn = int (*)();
using LockFn = int (*)(pthread_mutex_t *);
using RwFn = int (*)(pthread_rwlock_t *);
using SemFn = int (*)(sem_t *);
using NanoFn = int (*)(const timespec *, timespec *);
using ClockNanoFn = int (*)(clockid_t, int, const timespec *, timespec *);
using USleepFn = int (*)(useconds_t);
using SleepFn = unsigned (*)(unsigned);
using YieldFn = int (*)();

// Resolved before main, so that no lookup happens while counting.
const CheckFn RealCheck = Next<CheckFn>("_ZN2Fl5checkEv");
const LockFn RealLock = Next<LockFn>("pthread_mutex_lock");
const LockFn RealTryLock = Next<LockFn>("pthread_mutex_trylock");
const RwFn RealRdLock = Next<RwFn>("pthread_rwlock_rdlock");
const RwFn RealWrLock = Next<RwFn>("pthread_rwlock_wrlock");
const SemFn RealSemWait = Next<SemFn>("sem_wait");
const NanoFn RealNanosleep = Next<NanoFn>("nanosleep");
const ClockNanoFn RealClockNanosleep = Next<ClockNanoFn>("clock_nanosleep");
const USleepFn RealUsleep = Next<USleepFn>("usleep");
const SleepFn RealSleep = Next<SleepFn>("sleep");
const YieldFn RealYield = Next<YieldFn>("sched_yield");

void *TryGet(std::size_t n) {
    CountAllocation();
    return std::malloc(n ? n : 1);
}
void *Get(std::size_t n) {
    if (void *p = TryGet(n)) return p;
    throw std::bad_alloc();
}
void Put(void *p) {
    if (p) CountFree();
    std::free(p);
}

}  // namespace

int Fl::check() {
    const bool outer = InToolkit;
    InToolkit = true;
    const auto t0 = std::chrono::steady_clock::now();
    const int r = RealCheck();
    ToolkitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++ToolkitCalls;
    InToolkit = outer;
    return r;
}

void *operator new(std::size_t n) { return Get(n); }
void *operator new[](std::size_t n) { return Get(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return TryGet(n); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return TryGet(n); }
void operator delete(void *p) noexcept { Put(p); }
void operator delete[](void *p) noexcept { Put(p); }
void operator delete(void *p, std::size_t) noexcept { Put(p); }
void operator delete[](void *p, std::size_t) noexcept { Put(p); }

extern "C" {

#if !defined(__SANITIZE_ADDRESS__)
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);

void *malloc(size_t n) {
    CountAllocation();
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t s) {
    CountAllocation();
    return __libc_calloc(n, s);
}
void *realloc(void *p, size_t n) {
    CountAllocation();
    return __libc_realloc(p, n);
}
void free(void *p) {
    if (p) CountFree();
    __libc_free(p);
}
#endif

int pthread_mutex_lock(pthread_mutex_t *m) {
    CountLock();
    return RealLock(m);
}
int pthread_mutex_trylock(pthread_mutex_t *m) {
    CountLock();
    return RealTryLock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t *l) {
    CountLock();
    return RealRdLock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t *l) {
    CountLock();
    return RealWrLock(l);
}
int sem_wait(sem_t *s) {
    CountLock();
    return RealSemWait(s);
}
int nanosleep(const timespec *t, timespec *r) {
    CountSleep();
    return RealNanosleep(t, r);
}
int clock_nanosleep(clockid_t c, int f, const timespec *t, timespec *r) {
    CountSleep();
    return RealClockNanosleep(c, f, t, r);
}
int usleep(useconds_t u) {
    CountSleep();
    return RealUsleep(u);
}
unsigned sleep(unsigned s) {
    CountSleep();
    return RealSleep(s);
}
int sched_yield() {
    CountSleep();
    return RealYield();
}

}  // extern "C"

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
    HostInfo host;
    host.BufferSize = MaxBlock;
    host.SampleRate = 44100;
    host.Reserved1 = host.Reserved2 = host.Reserved3 = host.Reserved4 = 0;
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
        InExecute = true;
        m.Execute();
        InExecute = false;
        ASSERT_EQ(0, Loop.Total()) << "block " << n << " of " << host.BufferSize << " samples: "
                                   << Loop.Allocations << " allocations, " << Loop.Frees << " frees, "
                                   << Loop.Locks << " locks, " << Loop.Sleeps << " sleeps";
    }
    m.SetInput(0, nullptr);
    m.SetInput(1, nullptr);
    EXPECT_EQ(blocks, ToolkitCalls) << "Execute should end every block with one toolkit pass";

    std::printf("%ld blocks, %lld samples; toolkit pass: %.3f us each, %ld allocations, %ld frees, "
                "%ld locks, %ld sleeps in all\n",
                blocks, samples, 1e6 * ToolkitSeconds / double(ToolkitCalls), Toolkit.Allocations,
                Toolkit.Frees, Toolkit.Locks, Toolkit.Sleeps);
    RecordProperty("samples", std::to_string(samples));
    RecordProperty("toolkit_pass_us", std::to_string(1e6 * ToolkitSeconds / double(ToolkitCalls)));
    RecordProperty("toolkit_allocations", std::to_string(Toolkit.Allocations));
}

// The interposers must see what they are meant to see, or a zero above proves nothing.
TEST(RealTime, CountersSeeAllocationsLocksAndSleeps) {
    Counts saved = Loop;
    InExecute = true;
    ::operator delete(::operator new(16));
    pthread_mutex_t mu = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&mu);
    pthread_mutex_unlock(&mu);
    const timespec zero = {0, 0};
    nanosleep(&zero, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    void *volatile block = std::malloc(16);
    std::free(block);
#endif
    InExecute = false;
    EXPECT_GE(Loop.Allocations - saved.Allocations, 1);
    EXPECT_GE(Loop.Frees - saved.Frees, 1);
    EXPECT_EQ(1, Loop.Locks - saved.Locks);
    EXPECT_EQ(1, Loop.Sleeps - saved.Sleeps);
    Loop = saved;
}
