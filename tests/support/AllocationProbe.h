// Replaces the global allocation functions of one test executable so a test can watch
// array allocations (how many, how large), make a chosen one fail with std::bad_alloc,
// and see which blocks were released.
//
// It defines the replacement operators, so include it in exactly one source file of an
// executable, and never from a source of the support library, which every test links.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

struct AllocationProbe {
    static inline long ArrayCount = 0;        // array allocations so far
    static inline std::size_t LastArrayBytes = 0;
    static inline long FailArrayIn = -1;      // the array allocation this many ahead fails; -1: none
    static inline bool Watching = false;      // record released blocks in Released
    static inline const void *Released[256] = {};
    static inline int ReleasedCount = 0;

    // Arms a failure: Skip further array allocations succeed, the one after throws.
    static void FailArrayAfter(long Skip) { FailArrayIn = Skip; }
    static void Disarm() { FailArrayIn = -1; }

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

    static void *Get(std::size_t Bytes) {
        if (void *P = std::malloc(Bytes ? Bytes : 1)) return P;
        throw std::bad_alloc();
    }
    static void *GetArray(std::size_t Bytes) {
        ++ArrayCount;
        LastArrayBytes = Bytes;
        if (FailArrayIn == 0) {
            FailArrayIn = -1;
            throw std::bad_alloc();
        }
        if (FailArrayIn > 0) --FailArrayIn;
        return Get(Bytes);
    }
    static void Put(void *P) {
        if (P && Watching && ReleasedCount < 256) Released[ReleasedCount++] = P;
        std::free(P);
    }
};

void *operator new(std::size_t Bytes) { return AllocationProbe::Get(Bytes); }
void *operator new[](std::size_t Bytes) { return AllocationProbe::GetArray(Bytes); }
void operator delete(void *P) noexcept { AllocationProbe::Put(P); }
void operator delete[](void *P) noexcept { AllocationProbe::Put(P); }
void operator delete(void *P, std::size_t) noexcept { AllocationProbe::Put(P); }
void operator delete[](void *P, std::size_t) noexcept { AllocationProbe::Put(P); }
