// The module object: its defaults, Initialise, the parameter accessors, and the three
// pattern commands (run without a window).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "support/LSysRules.h"
#include "support/ModuleRig.h"

namespace {

// The string Steps rewriting steps make from "0" under p's own rules.
std::string GrownFromStart(LSys p, int Steps) {
    // p is a copy, so the caller's pattern keeps its own string; only the start is replaced.
    p.CurrentString = "0";
    for (int i = 0; i < Steps; ++i) p.Process();
    return p.CurrentString;
}

bool SameRules(const LSys &a, const LSys &b) {
    return a.NumRules == b.NumRules && a.RuleHeads == b.RuleHeads && a.RuleBodies == b.RuleBodies;
}

bool Same(const LSys &a, const LSys &b) { return SameRules(a, b) && a.CurrentString == b.CurrentString; }

}  // namespace

TEST(Module, NewModuleDescribesItselfAndStartsFromDefaults) {
    gremmel m;
    EXPECT_EQ(m.Info.Name, "gremmel");
    EXPECT_EQ(m.Info.Width, 223);
    EXPECT_EQ(m.Info.Height, 242);
    EXPECT_EQ(m.Info.NumInputs, 2);
    EXPECT_EQ(m.Info.NumOutputs, 2);
    EXPECT_EQ(m.Info.PortTips, (std::vector<std::string>{"note in", "trigger in", "note out", "trigger out"}));
    EXPECT_EQ(m.Version, 2);
    EXPECT_EQ(m.GUI, nullptr);
    // Both readings are scaled: a StepTime of 0.5 reads as 1.0, and a Mutation of 2 reads as 0.02.
    EXPECT_EQ(m.GetStepTime(), 1.0f);
    EXPECT_EQ(m.GetMutation(), 0.02f);
    EXPECT_EQ(m.GetCurrent(), 0);
    EXPECT_FALSE(m.GetNoteCut());
    EXPECT_EQ(m.SamplePeriod, 1.0f);
    EXPECT_EQ(m.Clock, 0.0f);
    EXPECT_EQ(m.Position, 0);
    EXPECT_EQ(m.Generations, 0);
    EXPECT_EQ(m.OutFrequency, 0.0f);
    EXPECT_EQ(m.OutTrigger, 0.0f);
    EXPECT_FALSE(m.Triggered);
    EXPECT_EQ(m.NotePointer, 64);
    EXPECT_EQ(m.InNote, 64);
    for (const LSys &p : m.Patterns) {
        EXPECT_EQ(p.CurrentString, "0");
        EXPECT_GE(p.NumRules, 1);
        EXPECT_LE(p.NumRules, 9);
    }
}

TEST(Module, InitialiseMakesZeroedOutputsAndTheSamplePeriod) {
    ModuleRig r(256, 44100, false);
    ASSERT_EQ(r.Module.Outputs.size(), 2u);
    ASSERT_EQ(r.Module.Inputs.size(), 2u);
    EXPECT_EQ(r.Module.Inputs[0], nullptr);
    EXPECT_EQ(r.Module.Inputs[1], nullptr);
    for (Sample *s : r.Module.Outputs) {
        ASSERT_EQ(s->GetLength(), 256);
        for (int i = 0; i < 256; ++i) ASSERT_EQ((*s)[i], 0.0f);
    }
    EXPECT_EQ(r.Module.SamplePeriod, 2.2675737e-05f);
    EXPECT_EQ(r.Module.Host, &r.Host);

    // A second rate shows that the period follows the host passed in. Initialise returns the
    // address of the module's own Info.
    gremmel m;
    HostInfo h = r.Host;
    h.SampleRate = 48000;
    EXPECT_EQ(&m.Initialise(&h), &m.Info);
    EXPECT_EQ(m.SamplePeriod, static_cast<float>(1.0 / 48000.0));
}

TEST(Module, AccessorsScaleTheirValues) {
    gremmel m;
    m.SetStepTime(0.6f);
    EXPECT_EQ(m.StepTime, 0.3f);
    EXPECT_EQ(m.GetStepTime(), 0.6f);

    // The setter multiplies by 100 and drops the fraction, so 0.999 stores 99. 0.02f is really
    // about 0.01999999955 and stores 1, while 0.07f lies just above 0.07 and stores 7.
    struct Case {
        float In;
        int Stored;
    } Cases[] = {{0.5f, 50}, {0.02f, 1}, {0.0f, 0}, {1.0f, 100}, {0.999f, 99}, {0.07f, 7}};
    for (const Case &c : Cases) {
        m.SetMutation(c.In);
        EXPECT_EQ(m.Mutation, c.Stored) << c.In;
        EXPECT_EQ(m.GetMutation(), static_cast<float>(c.Stored) * 0.01f) << c.In;
    }

    m.SetNoteCut(true);
    EXPECT_TRUE(m.GetNoteCut());
    m.SetCurrent(3);
    EXPECT_EQ(m.GetCurrent(), 3);
    m.Changed = false;
    m.SetMutation(0.3f);
    m.SetStepTime(2.0f);
    EXPECT_FALSE(m.Changed) << "setters leave the value-changed flag alone";
}

TEST(Commands, ClearDrawsNewPatternsGrownOnce) {
    gremmel m;
    // Two pushes put Generations at 2, so the 1 expected after Clear shows a restart of the count,
    // not one more step.
    m.Push();
    m.Push();
    const LSys Before = m.Patterns[0];
    EXPECT_TRUE(m.Clear());
    EXPECT_EQ(m.Generations, 1);
    for (const LSys &p : m.Patterns) {
        EXPECT_EQ(p.CurrentString, GrownFromStart(p, 1));
        EXPECT_GE(p.NumRules, 1);
    }
    EXPECT_FALSE(Same(Before, m.Patterns[0]));
}

TEST(Commands, PushGrowsEveryPatternAndCountsGenerations) {
    gremmel m;
    m.Clear();
    // Values unlike the defaults, so that a Push resetting one of these would be caught.
    m.Position = 7;
    m.NotePointer = 70;
    m.Current = 1;
    m.Mutation = 13;
    // Clear left Generations at 1 and three pushes bring it to 4, so four steps from "0" under
    // each pattern's own rules must give the string it holds.
    for (int i = 0; i < 3; ++i) m.Push();
    EXPECT_EQ(m.Generations, 4);
    for (const LSys &p : m.Patterns) EXPECT_EQ(p.CurrentString, GrownFromStart(p, 4));
    EXPECT_EQ(m.Position, 7);
    EXPECT_EQ(m.NotePointer, 70);
    EXPECT_EQ(m.Current, 1);
    EXPECT_EQ(m.Mutation, 13);
}

TEST(Commands, BreedWithoutMutationCopiesTheSelectedPattern) {
    gremmel m;
    m.Mutation = 0;
    m.Clear();
    m.Push();
    m.Push();
    m.Current = 2;
    // Copied before Breed, which overwrites the other patterns. Clear and two pushes make 3
    // generations, and unmutated offspring regrown for 3 steps end at the parent's string.
    const LSys Parent = m.Patterns[2];
    EXPECT_TRUE(m.Breed());
    for (const LSys &p : m.Patterns) EXPECT_TRUE(Same(p, Parent));
    EXPECT_EQ(m.Generations, 3);
    EXPECT_EQ(m.Current, 2);
}

TEST(Commands, BreedGrowsMutatedOffspringToTheParentsGeneration) {
    gremmel m;
    m.Mutation = 100;
    m.Clear();
    m.Push();
    m.Current = 3;
    const LSys Parent = m.Patterns[3];
    m.Breed();
    EXPECT_TRUE(Same(m.Patterns[3], Parent));
    // Pattern 3 is the parent, so the offspring are 0 to 2. At Mutation 100 each gains exactly one
    // rule, and its string is regrown from "0" under its own rules for the 2 generations.
    for (int i = 0; i < 3; ++i) {
        const LSys &p = m.Patterns[i];
        EXPECT_EQ(p.NumRules, Parent.NumRules + 1) << i;
        EXPECT_EQ(p.CurrentString, GrownFromStart(p, 2)) << i;
    }
    EXPECT_EQ(m.Generations, 2);
}

TEST(Commands, BreedOnAFreshModuleLeavesUngrownOffspring) {
    gremmel m;
    m.Mutation = 50;
    m.Current = 1;
    const LSys Parent = m.Patterns[1];
    m.Breed();
    EXPECT_TRUE(Same(m.Patterns[1], Parent));
    // Zero generations means zero rewriting steps, so the offspring hold "0" whatever mutation did
    // to their rules, which are not compared.
    for (int i : {0, 2, 3}) EXPECT_EQ(m.Patterns[i].CurrentString, "0") << i;
    EXPECT_EQ(m.Generations, 0);
}

TEST(Commands, BreedStopsGrowingOnceAStepChangesNothing) {
    // A generation count from a damaged patch must not stall Breed when the offspring has
    // stopped growing: here rule 0 makes a string without heads after one step.
    gremmel m;
    m.Mutation = 0;
    m.Patterns[0].Kill();
    m.Patterns[0].AddRule('0', "+O.o");
    // This is what "0" becomes in one step, and with no 0 left a further step returns the same
    // string. Breed can stop there instead of looping two billion times, yet Generations keeps its
    // value.
    m.Patterns[0].CurrentString = "+O.o";
    m.Generations = 2000000000;
    m.Breed();
    for (const LSys &p : m.Patterns) EXPECT_EQ(p.CurrentString, "+O.o");
    EXPECT_EQ(m.Generations, 2000000000);
}

TEST(Commands, BreedPastTheBoundIsRefusedAndChangesNothing) {
    // Rule 0 -> "00" bred without mutation: at 27 generations (as a patch may hold) the
    // offspring would be 2^27 symbols, past the bound, though the patterns are short.
    gremmel m;
    m.Mutation = 0;
    m.Current = 1;
    // The body for 1 has i + 1 letters, so the four patterns differ and a partial overwrite would
    // show against Before.
    for (int i = 0; i < 4; ++i) m.Patterns[i] = Make({{'0', "00"}, {'1', std::string(i + 1, 'O')}}, "01");
    // A history with both sides, so a refusal that dropped the redo side would show.
    m.Push();
    m.Push();
    ASSERT_TRUE(m.Undo());
    // Set after the pushes, which count generations themselves.
    m.Generations = 27;
    const std::vector<LSys> Before(std::begin(m.Patterns), std::end(m.Patterns));
    const std::size_t Undos = m.History.UndoSide.size(), Redos = m.History.RedoSide.size(), Bytes = m.History.Bytes;

    EXPECT_FALSE(m.Breed());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(m.Patterns[i], Before[i])) << i;
    EXPECT_EQ(m.Generations, 27);
    EXPECT_EQ(m.History.UndoSide.size(), Undos);
    EXPECT_EQ(m.History.RedoSide.size(), Redos);
    EXPECT_EQ(m.History.Bytes, Bytes);

    // Within the bound the same Breed goes through.
    m.Generations = 2;
    EXPECT_TRUE(m.Breed());
    // Two steps from "0" give 00, then 0000. The parent's string began as 01, so a result with no
    // O in it shows that offspring start from "0" and take only the parent's rules.
    for (int i : {0, 2, 3}) {
        EXPECT_TRUE(SameRules(m.Patterns[i], Before[1])) << i;
        EXPECT_EQ(m.Patterns[i].CurrentString, "0000") << i;
    }
}
