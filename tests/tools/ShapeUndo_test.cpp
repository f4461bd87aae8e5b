// gremmel-shape's undo and redo steps: read from a script, and run by the built tool,
// whose saved patches show the patterns back byte for byte and rule for rule.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/HostError.h"
#include "support/FileText.h"
#include "support/HostProcess.h"
#include "tools/ShapeScript.h"

namespace {

using K = ShapeScript::Kind;

// The patch that Script leaves, saved at its end.
std::string Shaped(const std::string &Script, const std::string &Name) {
    const std::string Path = HostProcess::Scratch(Name);
    HostProcess p = HostProcess::Run(HostProcess::Shape(), {Script + ", save", Path});
    EXPECT_EQ(p.Status, 0) << Script << ": " << p.Err;
    return FileText(Path);
}

}  // namespace

TEST(ShapeUndo, StepsReadWithTheirCounts) {
    const std::vector<ShapeScript::Step> s = ShapeScript::Parse("undo, redo 3, undo 0; redo");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].What, K::Undo);
    EXPECT_EQ(s[0].Count, 1);
    EXPECT_EQ(s[1].What, K::Redo);
    EXPECT_EQ(s[1].Count, 3);
    EXPECT_EQ(s[2].Count, 0);
    EXPECT_EQ(s[3].What, K::Redo);
    for (const char *Bad : {"undo x", "redo -1", "undo 2 3"}) EXPECT_THROW(ShapeScript::Parse(Bad), HostError) << Bad;
}

TEST(ShapeUndo, UndoGivesBackThePatternsBeforeBreedAndRedoTheBredOnes) {
    const std::string Pushed = Shaped("seed 5, clear, push 3", "pushed.patch");
    const std::string Bred = Shaped("seed 5, clear, push 3, breed", "bred.patch");
    ASSERT_NE(Pushed, Bred);
    EXPECT_EQ(Pushed, Shaped("seed 5, clear, push 3, breed, undo", "undone.patch"));
    EXPECT_EQ(Bred, Shaped("seed 5, clear, push 3, breed, undo, redo", "redone.patch"));
    // push 3 is three steps back; settings changed on the way stay.
    EXPECT_EQ(Shaped("seed 5, clear, select 2, mutation 7%", "cleared.patch"),
              Shaped("seed 5, clear, push 3, select 2, mutation 7%, undo 3", "undone3.patch"));
    EXPECT_EQ(Bred, Shaped("seed 5, clear, push 3, breed, undo 4, redo 4", "redone4.patch"));
}

TEST(ShapeUndo, RunningOutOfStepsFailsTheStepAndSaysHowFarItGot) {
    const struct {
        const char *Script;
        const char *Err;
    } Cases[] = {
        {"redo", "gremmel-shape: step 1 (redo): there is nothing to redo\n"},
        {"push 2, undo 3", "gremmel-shape: step 2 (undo 3): 2 undone, then there was nothing more to undo\n"},
        {"push 2, undo 2, redo 5", "gremmel-shape: step 3 (redo 5): 2 redone, then there was nothing more to redo\n"},
        {"push, undo, push, redo", "gremmel-shape: step 4 (redo): there is nothing to redo\n"},
        {"push, new, undo", "gremmel-shape: step 3 (undo): there is nothing to undo\n"},
    };
    for (const auto &c : Cases) {
        HostProcess p = HostProcess::Run(HostProcess::Shape(), {c.Script, ", show"});
        EXPECT_EQ(p.Status, 1) << c.Script;
        EXPECT_EQ(p.Err, c.Err) << c.Script;
        EXPECT_TRUE(p.Out.empty()) << c.Script;
    }
    // Told to go on, the script runs on from where the undoing stopped.
    HostProcess Go = HostProcess::Run(HostProcess::Shape(), {"-k", "push 2, undo 3, show"});
    EXPECT_EQ(Go.Status, 1);
    EXPECT_NE(Go.Out.find("generations 0"), std::string::npos) << Go.Out;
}

TEST(ShapeUndo, HelpListsBothSteps) {
    HostProcess p = HostProcess::Run(HostProcess::Shape(), {"--help"});
    EXPECT_EQ(p.Status, 0);
    EXPECT_NE(p.Out.find("\n  undo [N]  "), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("\n  redo [N]  "), std::string::npos) << p.Out;
}
