// gremmel-shape: its script language read in process, and the built tool run on scripts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "host/HostError.h"
#include "support/HostFixtures.h"
#include "support/HostProcess.h"
#include "tools/ShapeScript.h"

namespace {

using K = ShapeScript::Kind;

TEST(Shape, ScriptsReadIntoStepsWithTheirValues) {
    std::vector<ShapeScript::Step> s = ShapeScript::Parse(
        "seed 7, clear, push 4, breed, select 2, speed 0.8, mutation 0.1, notecut on, play 30 s, save out.patch");
    const K Kinds[] = {K::Seed,  K::Clear,    K::Push,    K::Breed, K::Select,
                       K::Speed, K::Mutation, K::NoteCut, K::Play,  K::Save};
    ASSERT_EQ(s.size(), 10u);
    for (int i = 0; i < 10; i++) EXPECT_EQ(s[i].What, Kinds[i]) << i;
    EXPECT_EQ(s[0].Count, 7);
    EXPECT_EQ(s[2].Count, 4);
    EXPECT_EQ(s[4].Count, 2);
    EXPECT_DOUBLE_EQ(s[5].Value, 0.8);
    EXPECT_DOUBLE_EQ(s[6].Value, 0.1);
    EXPECT_TRUE(s[7].On);
    EXPECT_DOUBLE_EQ(s[8].Play.Seconds, 30);
    EXPECT_EQ(s[9].File, "out.patch");
    // Text keeps the step as written, without the comma or the blank before it, the same form that
    // the fault messages put in brackets.
    EXPECT_EQ(s[8].Text, "play 30 s");

    // Line ends and semicolons end steps too; comments and empty steps vanish.
    s = ShapeScript::Parse("# shaping\npush  # grow once\n\n;; play 2.5s --trigger 0.5 --wav a.wav --float\n"
                           "mutation 10%, step 0.125, notecut off, patterns, show, new, load in.patch, module 1");
    // The comments, the blank line and the two semicolons add nothing: push and play from the
    // first literal and eight steps from the second make ten, so s[8] is the load.
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s[0].Count, 1);
    EXPECT_DOUBLE_EQ(s[1].Play.Seconds, 2.5);
    EXPECT_DOUBLE_EQ(s[1].Play.Trigger, 0.5);
    EXPECT_EQ(s[1].Play.Wav, "a.wav");
    EXPECT_EQ(s[1].Play.Format, WavFormat::Float);
    EXPECT_DOUBLE_EQ(s[2].Value, 0.1);
    EXPECT_DOUBLE_EQ(s[3].Value, 0.125);
    EXPECT_FALSE(s[4].On);
    EXPECT_EQ(s[8].File, "in.patch");
    EXPECT_EQ(s[9].Count, 1);
    // A play without a length plays the default.
    EXPECT_DOUBLE_EQ(ShapeScript::Parse("play --seconds 3")[0].Play.Seconds, 3);
    // Compared with a fresh PlayOptions instead of a literal, so changing the default length does
    // not break the test.
    EXPECT_DOUBLE_EQ(ShapeScript::Parse("play")[0].Play.Seconds, PlayOptions().Seconds);
}

TEST(Shape, ScriptFaultsNameTheStep) {
    const struct {
        const char *Script;
        const char *Message;
    } Cases[] = {
        {"frob", "step 1 (frob): there is no step 'frob' (try --help)"},
        {"push, select 4", "step 2 (select 4): select must lie between 0 and 3, not 4"},
        {"speed 1.5", "step 1 (speed 1.5): speed must lie between 0 and 1, not 1.5"},
        {"mutation 120%", "mutation must lie between 0 and 100"},
        {"notecut maybe", "notecut takes on or off, not 'maybe'"},
        {"push x", "push takes a whole number, not 'x'"},
        {"clear now", "clear takes no 'now'"},
        {"load", "load needs a file name"},
        {"play 3 --bogus", "play has no option '--bogus'"},
        {"play 3 s --seconds", "--seconds needs a value"},
        {"seed -1", "seed must lie between 0 and 4294967295"},
    };
    for (const auto &c : Cases) {
        // ADD_FAILURE records without throwing, so a script that is wrongly accepted is reported
        // and the loop goes on to the next case.
        try {
            ShapeScript::Parse(c.Script);
            ADD_FAILURE() << c.Script;
        } catch (const HostError &e) {
            // A substring search lets the table leave out the step prefix where only the wording
            // matters; the first three cases include it and so pin the step number too, such as
            // step 2 for the bad select after a push.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

TEST(Shape, TheExampleScriptShapesPlaysAndSavesAPatchTheHostPlays) {
    std::string Out = HostProcess::Scratch("shaped.patch");
    // The script arrives as separate words with commas attached, as a shell would split it, so a
    // step such as "select 2," spans two arguments.
    HostProcess p =
        HostProcess::Run(HostProcess::Shape(), {"seed",      "7,",    "clear,", "push",     "4,",   "breed,",  "select",
                                                "2,",        "speed", "0.8,",   "mutation", "0.1,", "notecut", "on,",
                                                "patterns,", "show,", "play",   "3",        "s,",   "save",    Out});
    ASSERT_EQ(p.Status, 0) << p.Err;
    EXPECT_TRUE(p.Err.empty()) << p.Err;
    std::vector<std::string> l = HostProcess::Lines(p.Out);
    ASSERT_GE(l.size(), 5u);
    // rfind with position 0 matches only at the start of the line, which makes this a prefix test;
    // the selected pattern carries a star, as in "pattern 2*: ".
    for (int i = 0; i < 4; i++) EXPECT_EQ(l[i].rfind("pattern " + std::to_string(i) + (i == 2 ? "*: " : ": "), 0), 0u);
    EXPECT_EQ(l[4], "module 0: pattern 2, step 0.1 s, mutation 10%, notecut on, generations 5");

    HostProcess Played = HostProcess::Run(HostProcess::Host(), {"play", "--patch", Out, "--seconds", "3"});
    EXPECT_EQ(Played.Status, 0) << Played.Err;
    HostProcess Again = HostProcess::Run(HostProcess::Shape(), {"load", Out, ", show"});
    // The reloaded patch must print the same summary as before the save, so selection, step,
    // mutation, notecut and generation count all survive the file, and the play in between left
    // them unchanged.
    EXPECT_EQ(Again.Out, l[4] + "\n");
}

// Runs Script with a patterns step added and returns the text after the first ": " of each line,
// so "pattern 1*: 0" gives "0". Script must print nothing itself, since its lines would be mixed
// in with the patterns. The status check is not fatal because ASSERT macros need a function that
// returns void.
std::vector<std::string> Patterns(const std::string &Script) {
    HostProcess p = HostProcess::Run(HostProcess::Shape(), {Script + ", patterns"});
    EXPECT_EQ(p.Status, 0) << p.Err;
    std::vector<std::string> s;
    for (const std::string &l : HostProcess::Lines(p.Out)) s.push_back(l.substr(l.find(": ") + 2));
    return s;
}

TEST(Shape, CommandsReachTheModule) {
    // The seed decides the patterns; without mutation breeding copies the selected one.
    std::vector<std::string> A = Patterns("seed 1, clear, push 2"), B = Patterns("seed 1, clear, push 2");
    ASSERT_EQ(A.size(), 4u);
    EXPECT_EQ(A, B);
    EXPECT_NE(A, Patterns("seed 2, clear, push 2"));
    // This is a new process, but the same seed and pushes grow the same patterns as in A, which is
    // why the bred strings can be checked against A[1].
    std::vector<std::string> Bred = Patterns("seed 1, clear, push 2, mutation 0, select 1, breed");
    for (const std::string &s : Bred) EXPECT_EQ(s, A[1]);
    // A fresh module's patterns are the unprocessed start string.
    for (const std::string &s : Patterns("new")) EXPECT_EQ(s, "0");
}

TEST(Shape, FailedStepsStopTheScriptUnlessToldToGoOn) {
    std::string Missing = HostProcess::Scratch("missing.patch");
    HostProcess Stop = HostProcess::Run(HostProcess::Shape(), {"show, load", Missing, ", show"});
    EXPECT_EQ(Stop.Status, 1);
    EXPECT_EQ(HostProcess::Lines(Stop.Out).size(), 1u);
    ASSERT_EQ(HostProcess::Lines(Stop.Err).size(), 1u) << Stop.Err;
    EXPECT_EQ(Stop.Err.rfind("gremmel-shape: step 2 (load " + Missing + "): cannot open patch", 0), 0u) << Stop.Err;

    HostProcess Go = HostProcess::Run(HostProcess::Shape(), {"-k", "show, load", Missing, ", show"});
    EXPECT_EQ(Go.Status, 1);
    // Both show steps printed, yet the status stays 1: going on does not hide the failure.
    EXPECT_EQ(HostProcess::Lines(Go.Out).size(), 2u);

    // A faulty script runs no step at all.
    HostProcess Bad = HostProcess::Run(HostProcess::Shape(), {"show, select 9"});
    // Status 2 marks a script that cannot be parsed, against 1 for a step that failed while
    // running; the valid show in front printed nothing because the whole script is parsed first.
    EXPECT_EQ(Bad.Status, 2);
    EXPECT_TRUE(Bad.Out.empty());
    EXPECT_EQ(Bad.Err, "gremmel-shape: step 2 (select 9): select must lie between 0 and 3, not 9\n");
}

TEST(Shape, HelpListsTheStepsAndThePlayOptions) {
    HostProcess p = HostProcess::Run(HostProcess::Shape(), {"--help"});
    EXPECT_EQ(p.Status, 0);
    for (const char *s : {"seed N", "load FILE", "clear", "push [N]", "breed", "select N", "speed X", "step T",
                          "mutation X", "notecut on|off", "patterns", "play [S [s]]", "save FILE", "--keep-going",
                          "--midi FILE", "TIME MODULE on|off FREQUENCY NOTE"})
        EXPECT_NE(p.Out.find(s), std::string::npos) << s;
    EXPECT_EQ(HostProcess::Run(HostProcess::Shape(), {}).Status, 2);
}

TEST(Shape, StepsComeFromAFileOrStandardInput) {
    std::string Script = "# two lines\nseed 4\nclear; show\n";
    std::string File = HostProcess::Scratch("script.txt");
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before the tool opens it.
    std::ofstream(File) << Script;
    HostProcess FromFile = HostProcess::Run(HostProcess::Shape(), {"-f", File});
    HostProcess FromStdin = HostProcess::Run(HostProcess::Shape(), {"-f", "-"}, Script);
    EXPECT_EQ(FromFile.Status, 0) << FromFile.Err;
    EXPECT_EQ(FromFile.Out, "module 0: pattern 0, step 0.5 s, mutation 2%, notecut off, generations 1\n");
    EXPECT_EQ(FromStdin.Out, FromFile.Out);
    // A script file that cannot be opened ends with 2, like a faulty script, whereas a missing
    // patch in a load step ends with 1.
    EXPECT_EQ(HostProcess::Run(HostProcess::Shape(), {"-f", HostProcess::Scratch("none.txt")}).Status, 2);
}

// A pattern whose rule doubles it on every push outgrows any memory; the step reports it
// in one line and, with --keep-going, the module stays usable for the next steps.
TEST(Shape, RunningOutOfMemoryIsReportedAndSurvived) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
#endif
    std::string Doubling = "2  0.5 0 0 0 0 1 2 0 0 64 64\n";
    for (int i = 0; i < 4; i++) Doubling += "1 1 01\n0 2 00\n\n";
    std::string Path = HostProcess::Scratch("doubling.patch");
    std::ofstream(Path, std::ios::binary) << HostFixtures::Patch({Doubling});
    // The last argument caps the address space at 2^28 bytes, 256 MiB. A string that doubles from
    // even one character would need that much after 28 pushes, so 40 pushes go well past it.
    HostProcess p = HostProcess::Run(HostProcess::Shape(), {"load", Path, ", push 40, show"}, "", 1LL << 28);
    EXPECT_EQ(p.Status, 1);
    EXPECT_EQ(p.Err, "gremmel-shape: step 2 (push 40): out of memory\n");
    EXPECT_EQ(HostProcess::Lines(p.Out).size(), 1u) << p.Out;
}

}  // namespace
