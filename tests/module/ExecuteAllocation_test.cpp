// Execute allocates nothing: every allocation of this executable, through operator new
// and through malloc (which the toolkit and the C library use), is counted by
// AllocationProbe while a block runs. The pattern commands between blocks may allocate;
// the blocks after them may not.
#include <sstream>

#include <gtest/gtest.h>

#define ALLOCATION_PROBE_MALLOC
#include "support/AllocationProbe.h"
#include "support/ModuleRig.h"

TEST(ExecuteAllocation, BlocksAllocateNothingAcrossCommandsAndPatches) {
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
        case 10:
            r.Module.Push();
            break;
        case 20:
            r.Module.Breed();
            break;
        case 30:
            r.Module.SetCurrent((Block / 50) % 4);
            break;
        case 40:
            Patch.clear();
            Patch.seekg(0);
            r.Module.StreamIn(Patch);
            break;
        case 45:
            r.Module.Clear();
            break;
        }
        r.Module.SetNoteCut(Block % 3 == 0);
        r.Host.BufferSize = Block % 7 == 0 ? 0 : 256;
        AllocationProbe::Reset();
        r.Run();
        New += AllocationProbe::Count;
        Malloc += AllocationProbe::MallocCount;
    }
    EXPECT_EQ(New, 0);
    EXPECT_EQ(Malloc, 0);

    // The counters see the commands' allocations, so a zero above means something.
    AllocationProbe::Reset();
    r.Module.Push();
    New = AllocationProbe::Count;
    Malloc = AllocationProbe::MallocCount;
    EXPECT_GT(New, 0);
#ifndef GREMMEL_ASAN
    EXPECT_GT(Malloc, 0);
#endif
}
