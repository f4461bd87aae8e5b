// Execute with an output buffer missing, as from a host that gave the module none: the
// player runs on, the output that is there gets exactly what it gets with both, and the
// module ends in the same state.
#include <gtest/gtest.h>

#include "support/ModuleRig.h"

namespace {

void Prepare(ModuleRig &r) {
    for (LSys &p : r.Module.Patterns) p.CurrentString = "O+o-O++O.o";
    r.Module.NotePointer = 69;
    r.Module.StepTime = 0.0002f;
    for (int i = 0; i < 64; i += 25) r.TriggerIn.Set(i, 1.0f);
}

TEST(ExecuteMissingOutput, TheOtherOutputAndThePlayerRunOnAsWithBoth) {
    for (int Missing : {0, 1}) {
        SCOPED_TRACE(Missing == 0 ? "no note out" : "no trigger out");
        ModuleRig Both(64), One(64);
        Prepare(Both);
        Prepare(One);
        Sample *Taken = One.Module.Outputs[Missing];
        One.Module.Outputs[Missing] = nullptr;
        const int Present = 1 - Missing;
        int Changes = 0;
        float Last = (*Both.Module.Outputs[Present])[0];
        for (int Block = 0; Block < 50; Block++) {
            Both.Run();
            One.Run();
            for (int i = 0; i < 64; i++) {
                const float v = (*Both.Module.Outputs[Present])[i];
                ASSERT_EQ((*One.Module.Outputs[Present])[i], v) << "block " << Block << ", sample " << i;
                Changes += v != Last;
                Last = v;
            }
        }
        EXPECT_GT(Changes, 20) << "the patterns must play notes for the comparison to mean something";
        One.Module.Outputs[Missing] = Taken;  // the module releases what it made
        EXPECT_EQ(One.Module.Position, Both.Module.Position);
        EXPECT_EQ(One.Module.NotePointer, Both.Module.NotePointer);
        EXPECT_EQ(One.Module.OutFrequency, Both.Module.OutFrequency);
        EXPECT_EQ(One.Module.OutTrigger, Both.Module.OutTrigger);
    }
}

}  // namespace
