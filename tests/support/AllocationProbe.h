// Replaces the global allocation functions of one test executable, so its tests can count
// allocations (how many, how large, how many still live), see which blocks were released,
// and make a chosen allocation fail with std::bad_alloc. With ALLOCATION_PROBE_MALLOC
// defined before the include, malloc, calloc, realloc and free are counted too, except in
// sanitizer builds, whose runtime owns the C allocator. Operator new takes its blocks
// from malloc, so there the C count includes them.
//
// It defines the replacement functions, so include it in exactly one source file of an
// executable, and never from a source of the support library, which every test links.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

struct AllocationProbe {
    enum class Event { Allocation, Release };

    static inline long Count = 0;           // operator new calls of every form
    static inline long ArrayCount = 0;      // of them, operator new[]
    static inline std::size_t Largest = 0;  // the largest request since Reset
    static inline std::size_t LastArrayBytes = 0;
    static inline long MallocCount = 0;  // malloc, calloc and realloc calls, where counted
    static inline long Live = 0;         // blocks from operator new not yet deleted

    static inline long FailIn = -1;           // the operator new this many ahead fails; -1: none
    static inline long FailArrayIn = -1;      // the same, counting operator new[] alone
    static inline std::size_t FailAbove = 0;  // requests larger than this fail; 0: none

    // Told of every allocation and release this probe sees, for a counter of its own.
    static inline void (*Observer)(Event) = nullptr;

    static inline bool Watching = false;  // record released blocks in Released
    static inline const void *Released[256] = {};
    static inline int ReleasedCount = 0;

    // Counting starts again from zero; Live and the armed failures stay.
    static void Reset() {
        Count = ArrayCount = MallocCount = 0;
        Largest = LastArrayBytes = 0;
    }

    // Arms a failure: Skip further array allocations succeed, the one after throws.
    static void FailArrayAfter(long Skip) { FailArrayIn = Skip; }
    static void Disarm() { FailIn = FailArrayIn = -1; }

    static void Watch() {
        ReleasedCount = 0;
        Watching = true;
    }
    static void StopWatching() { Watching = false; }
    static bool WasReleased(const void *P) {
        for (int i = 0; i < ReleasedCount; ++i)
            if (Released[i] == P) return true;
        return false;
    }

    static void Tell(Event e) {
        if (Observer) Observer(e);
    }
    // Counts one request; false when it is to fail.
    static bool Request(std::size_t Bytes, bool Array) {
        ++Count;
        if (Bytes > Largest) Largest = Bytes;
        bool Fail = FailAbove && Bytes > FailAbove;
        if (FailIn == 0) Fail = true;
        if (FailIn >= 0) --FailIn;
        if (Array) {
            ++ArrayCount;
            LastArrayBytes = Bytes;
            if (FailArrayIn == 0) Fail = true;
            if (FailArrayIn >= 0) --FailArrayIn;
        }
        return !Fail;
    }
    static void *TryGet(std::size_t Bytes, bool Array) {
        Tell(Event::Allocation);
        if (!Request(Bytes, Array)) return nullptr;
        void *P = std::malloc(Bytes ? Bytes : 1);
        if (P) ++Live;
        return P;
    }
    static void *Get(std::size_t Bytes, bool Array) {
        if (void *P = TryGet(Bytes, Array)) return P;
        throw std::bad_alloc();
    }
    static void Put(void *P) {
        if (!P) return;
        Tell(Event::Release);
        --Live;
        if (Watching && ReleasedCount < 256) Released[ReleasedCount++] = P;
        std::free(P);
    }
};

void *operator new(std::size_t Bytes) { return AllocationProbe::Get(Bytes, false); }
void *operator new[](std::size_t Bytes) { return AllocationProbe::Get(Bytes, true); }
void *operator new(std::size_t Bytes, const std::nothrow_t &) noexcept { return AllocationProbe::TryGet(Bytes, false); }
void *operator new[](std::size_t Bytes, const std::nothrow_t &) noexcept {
    return AllocationProbe::TryGet(Bytes, true);
}
void operator delete(void *P) noexcept { AllocationProbe::Put(P); }
void operator delete[](void *P) noexcept { AllocationProbe::Put(P); }
void operator delete(void *P, std::size_t) noexcept { AllocationProbe::Put(P); }
void operator delete[](void *P, std::size_t) noexcept { AllocationProbe::Put(P); }

#if defined(ALLOCATION_PROBE_MALLOC) && !defined(GREMMEL_ASAN)
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t n) {
    ++AllocationProbe::MallocCount;
    AllocationProbe::Tell(AllocationProbe::Event::Allocation);
    return __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t s) {
    ++AllocationProbe::MallocCount;
    AllocationProbe::Tell(AllocationProbe::Event::Allocation);
    return __libc_calloc(n, s);
}
void *realloc(void *p, std::size_t n) {
    ++AllocationProbe::MallocCount;
    AllocationProbe::Tell(AllocationProbe::Event::Allocation);
    return __libc_realloc(p, n);
}
void free(void *p) {
    if (p) AllocationProbe::Tell(AllocationProbe::Event::Release);
    __libc_free(p);
}
}  // extern "C"
#endif
