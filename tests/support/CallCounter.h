// Counts, in one test executable, the calls a real-time path must not make: allocation and
// release (through AllocationProbe: operator new and delete always; malloc, calloc, realloc
// and free too outside sanitizer builds, whose runtime owns the C allocator), mutex, rwlock
// and semaphore waits, and sleeps. It also interposes Fl::check, so that the toolkit pass
// ending every Execute is counted and timed apart from the sample loop. Calls count only
// while InExecute is set.
//
// It defines the interposed functions, so include it in exactly one source file of an
// executable, and never from a source of the support library, which every test links.
#pragma once

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include <FL/Fl.H>

#define ALLOCATION_PROBE_MALLOC
#include "support/AllocationProbe.h"

struct CallCounts {
    long Allocations = 0, Frees = 0, Locks = 0, Sleeps = 0;
    long Total() const { return Allocations + Frees + Locks + Sleeps; }
};

struct CallCounter {
    using Counts = CallCounts;

    static inline bool InExecute = false;
    static inline bool InToolkit = false;
    static inline Counts Loop;     // inside Execute, outside the toolkit pass
    static inline Counts Toolkit;  // inside Fl::check while InExecute is set
    static inline long ToolkitCalls = 0;
    static inline double ToolkitSeconds = 0;

    static Counts *Where() {
        if (!InExecute) return nullptr;
        return InToolkit ? &Toolkit : &Loop;
    }
    static void Allocation() {
        if (Counts *c = Where()) ++c->Allocations;
    }
    static void Free() {
        if (Counts *c = Where()) ++c->Frees;
    }
    static void Lock() {
        if (Counts *c = Where()) ++c->Locks;
    }
    static void Sleep() {
        if (Counts *c = Where()) ++c->Sleeps;
    }

    // The real functions, found on first use; Resolver below finds them all before main,
    // so that no lookup happens while counting.
    template <typename F>
    static F Real(F &Slot, const char *Name) {
        if (!Slot) Slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
        return Slot;
    }
    static inline int (*RealCheck)() = nullptr;
    static inline int (*RealLock)(pthread_mutex_t *) = nullptr;
    static inline int (*RealTryLock)(pthread_mutex_t *) = nullptr;
    static inline int (*RealRdLock)(pthread_rwlock_t *) = nullptr;
    static inline int (*RealWrLock)(pthread_rwlock_t *) = nullptr;
    static inline int (*RealSemWait)(sem_t *) = nullptr;
    static inline int (*RealNanosleep)(const timespec *, timespec *) = nullptr;
    static inline int (*RealClockNanosleep)(clockid_t, int, const timespec *, timespec *) = nullptr;
    static inline int (*RealUsleep)(useconds_t) = nullptr;
    static inline unsigned (*RealSleep)(unsigned) = nullptr;
    static inline int (*RealYield)() = nullptr;

    static void ResolveAll() {
        Real(RealCheck, "_ZN2Fl5checkEv");
        Real(RealLock, "pthread_mutex_lock");
        Real(RealTryLock, "pthread_mutex_trylock");
        Real(RealRdLock, "pthread_rwlock_rdlock");
        Real(RealWrLock, "pthread_rwlock_wrlock");
        Real(RealSemWait, "sem_wait");
        Real(RealNanosleep, "nanosleep");
        Real(RealClockNanosleep, "clock_nanosleep");
        Real(RealUsleep, "usleep");
        Real(RealSleep, "sleep");
        Real(RealYield, "sched_yield");
    }
};

static const struct CallCounterResolver {
    CallCounterResolver() {
        CallCounter::ResolveAll();
        AllocationProbe::Observer = [](AllocationProbe::Event e) {
            if (e == AllocationProbe::Event::Allocation)
                CallCounter::Allocation();
            else
                CallCounter::Free();
        };
    }
} Resolver;

int Fl::check() {
    const bool outer = CallCounter::InToolkit;
    CallCounter::InToolkit = true;
    const auto t0 = std::chrono::steady_clock::now();
    const int r = CallCounter::Real(CallCounter::RealCheck, "_ZN2Fl5checkEv")();
    if (CallCounter::InExecute) {
        CallCounter::ToolkitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++CallCounter::ToolkitCalls;
    }
    CallCounter::InToolkit = outer;
    return r;
}

extern "C" {

int pthread_mutex_lock(pthread_mutex_t *m) {
    CallCounter::Lock();
    return CallCounter::Real(CallCounter::RealLock, "pthread_mutex_lock")(m);
}
int pthread_mutex_trylock(pthread_mutex_t *m) {
    CallCounter::Lock();
    return CallCounter::Real(CallCounter::RealTryLock, "pthread_mutex_trylock")(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t *l) {
    CallCounter::Lock();
    return CallCounter::Real(CallCounter::RealRdLock, "pthread_rwlock_rdlock")(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t *l) {
    CallCounter::Lock();
    return CallCounter::Real(CallCounter::RealWrLock, "pthread_rwlock_wrlock")(l);
}
int sem_wait(sem_t *s) {
    CallCounter::Lock();
    return CallCounter::Real(CallCounter::RealSemWait, "sem_wait")(s);
}
int nanosleep(const timespec *t, timespec *r) {
    CallCounter::Sleep();
    return CallCounter::Real(CallCounter::RealNanosleep, "nanosleep")(t, r);
}
int clock_nanosleep(clockid_t c, int f, const timespec *t, timespec *r) {
    CallCounter::Sleep();
    return CallCounter::Real(CallCounter::RealClockNanosleep, "clock_nanosleep")(c, f, t, r);
}
int usleep(useconds_t u) {
    CallCounter::Sleep();
    return CallCounter::Real(CallCounter::RealUsleep, "usleep")(u);
}
unsigned sleep(unsigned s) {
    CallCounter::Sleep();
    return CallCounter::Real(CallCounter::RealSleep, "sleep")(s);
}
int sched_yield() {
    CallCounter::Sleep();
    return CallCounter::Real(CallCounter::RealYield, "sched_yield")();
}

}  // extern "C"
