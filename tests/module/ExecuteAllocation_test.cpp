// Execute allocates nothing: every allocation of this executable, through operator new
// and through malloc (which the toolkit and the C library use), is counted while a block
// runs. The pattern commands between blocks may allocate; the blocks after them may not.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <sstream>

#include <gtest/gtest.h>

#include "support/ModuleRig.h"

namespace {

bool Counting = false;
long NewCalls = 0;
long MallocCalls = 0;

struct CountAllocations {
    CountAllocations() {
        NewCalls = MallocCalls = 0;
        Counting = true;
    }
    ~CountAllocations() { Counting = false; }
};

void *Allocate(std::size_t n)
{
    if (Counting) ++NewCalls;
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void *operator new(std::size_t n) { return Allocate(n); }
void *operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

// The sanitizers bring their own malloc; there only operator new is watched.
#ifndef GREMMEL_ASAN
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t n)
{
    if (Counting) ++MallocCalls;
    return __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t size)
{
    if (Counting) ++MallocCalls;
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t n)
{
    if (Counting) ++MallocCalls;
    return __libc_realloc(p, n);
}
void free(void *p)
{
    __libc_free(p);
}
}
#endif

TEST(ExecuteAllocation, BlocksAllocateNothingAcrossCommandsAndPatches)
{
    ModuleRig r(256);
    r.SetNoteIn(-0.9f);
    for (int i = 0; i < 256; i += 40) r.TriggerIn.Set(i, 1.0f);  // a rising edge every 40 samples
    r.Module.StepTime = 0.0001f;
    r.Module.Clear();

    std::stringstream Patch;
    r.Module.StreamOut(Patch);

    long New = 0, Malloc = 0;
    for (int Block = 0; Block < 400; ++Block) {
        switch (Block % 50) {
        case 10: r.Module.Push(); break;
        case 20: r.Module.Breed(); break;
        case 30: r.Module.SetCurrent((Block / 50) % 4); break;
        case 40:
            Patch.clear();
            Patch.seekg(0);
            r.Module.StreamIn(Patch);
            break;
        case 45: r.Module.Clear(); break;
        }
        r.Module.SetNoteCut(Block % 3 == 0);
        r.Host.BufferSize = Block % 7 == 0 ? 0 : 256;
        {
            CountAllocations c;
            r.Run();
        }
        New += NewCalls;
        Malloc += MallocCalls;
    }
    EXPECT_EQ(New, 0);
    EXPECT_EQ(Malloc, 0);

    // The counters see the commands' allocations, so a zero above means something.
    {
        CountAllocations c;
        r.Module.Push();
    }
    EXPECT_GT(NewCalls, 0);
#ifndef GREMMEL_ASAN
    EXPECT_GT(MallocCalls, 0);
#endif
}
