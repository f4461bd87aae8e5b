// Undo and redo of the pattern commands: the engine against a model of the states it
// must go back and forth between, the patch text and player left alone, and the history's
// bound on the pattern text it keeps.
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "support/ModuleRig.h"
#include "support/PatchProbe.h"

namespace {

// What undo must bring back: patterns (bytes and rules) and Generations.
struct Snapshot {
    std::vector<LSys> Patterns;
    int Generations;
};

Snapshot Take(const gremmelEngine &m) {
    return {std::vector<LSys>(std::begin(m.Patterns), std::end(m.Patterns)), m.Generations};
}

// Empty when m holds s, else the first difference.
std::string Differs(const gremmelEngine &m, const Snapshot &s) {
    if (m.Generations != s.Generations)
        return "Generations " + std::to_string(m.Generations) + ", expected " + std::to_string(s.Generations);
    for (int i = 0; i < 4; ++i) {
        const LSys &a = m.Patterns[i], &b = s.Patterns[i];
        if (a.CurrentString != b.CurrentString) return "string of pattern " + std::to_string(i);
        if (a.NumRules != b.NumRules || a.RuleHeads != b.RuleHeads || a.RuleBodies != b.RuleBodies)
            return "rules of pattern " + std::to_string(i);
    }
    return "";
}

std::size_t Counted(const PatternHistory &h) {
    std::size_t n = 0;
    for (const auto &s : h.UndoSide) n += PatternHistory::TextSize(s);
    for (const auto &s : h.RedoSide) n += PatternHistory::TextSize(s);
    return n;
}

// A state whose pattern 0 holds Size bytes of text and Generations Tag, so tests can tell
// states apart.
PatternHistory::State Sized(std::size_t Size, int Tag) {
    PatternHistory::State s;
    s.Patterns[0].CurrentString.assign(Size, 'x');
    s.Generations = Tag;
    return s;
}

std::vector<int> Tags(const std::deque<PatternHistory::State> &Side) {
    std::vector<int> t;
    for (const auto &s : Side) t.push_back(s.Generations);
    return t;
}

}  // namespace

TEST(Undo, BreedUndoneGivesBackThePushedPatternsAndRedoTheBredOnes) {
    gremmel m;
    m.Mutation = 60;
    std::srand(5);
    m.Clear();
    for (int i = 0; i < 3; ++i) m.Push();
    m.Current = 2;
    const Snapshot Pushed = Take(m);
    m.Breed();
    const Snapshot Bred = Take(m);
    ASSERT_NE("", Differs(m, Pushed)) << "Breed changed nothing to undo";

    EXPECT_TRUE(m.Undo());
    EXPECT_EQ("", Differs(m, Pushed));
    EXPECT_TRUE(m.Redo());
    EXPECT_EQ("", Differs(m, Bred));
    EXPECT_FALSE(m.Redo());
    EXPECT_EQ("", Differs(m, Bred));
}

TEST(Undo, CommandSequencesAgainstAModel) {
    // c, p, b: Clear, Push, Breed; u, r: undo, redo. The model keeps every state the
    // engine has been in, taken from the engine itself before each command.
    const char *Sequences[] = {
        "u",
        "r",
        "pu",
        "pur",
        "ppuuu",
        "cppbuuurrrr",
        "cpbuupr",
        "cpuupr",
        "cbuurbu",
        "ppppuuuuuuurrrrrrr",
        "cpbpbuuubpuurr",
        "bubrbu",
    };
    for (const char *Seq : Sequences) {
        gremmel m;
        m.Mutation = 40;
        std::srand(11);
        std::vector<Snapshot> Past, Future;
        int Step = 0;
        for (const char *c = Seq; *c; ++c, ++Step) {
            const Snapshot Now = Take(m);
            if (*c == 'u' || *c == 'r') {
                auto &From = *c == 'u' ? Past : Future;
                auto &To = *c == 'u' ? Future : Past;
                const bool Done = *c == 'u' ? m.Undo() : m.Redo();
                ASSERT_EQ(!From.empty(), Done) << Seq << " step " << Step;
                if (Done) {
                    To.push_back(Now);
                    ASSERT_EQ("", Differs(m, From.back())) << Seq << " step " << Step;
                    From.pop_back();
                } else {
                    ASSERT_EQ("", Differs(m, Now)) << Seq << " step " << Step;
                }
            } else {
                m.Current = Step % 4;
                if (*c == 'c') m.Clear();
                if (*c == 'p') m.Push();
                if (*c == 'b') m.Breed();
                Past.push_back(Now);
                Future.clear();
            }
            ASSERT_EQ(Past.size(), m.History.UndoSide.size()) << Seq << " step " << Step;
            ASSERT_EQ(Future.size(), m.History.RedoSide.size()) << Seq << " step " << Step;
        }
    }
}

TEST(Undo, LeavesThePlayerAndSettingsAndKeepsThePatchText) {
    ModuleRig r(64, 44100, false);
    gremmel &m = r.Module;
    m.SetStepTime(0.001f);
    std::srand(3);
    m.Clear();
    m.Push();
    const std::string BeforePush = PatchProbe::TextOf(m);
    m.Push();
    const std::string Pushed = PatchProbe::TextOf(m);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(BeforePush, PatchProbe::TextOf(m)) << "undo right after a command is exact";
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(Pushed, PatchProbe::TextOf(m));

    // Played and set between command and undo: all of that stays.
    for (int i = 0; i < 40; ++i) r.Run();
    m.SetCurrent(3);
    m.SetMutation(0.37f);
    m.SetNoteCut(true);
    m.SetStepTime(0.2f);
    const float Clock = m.Clock, Frequency = m.OutFrequency, Trigger = m.OutTrigger;
    const int Position = m.Position, Pointer = m.NotePointer, Note = m.InNote;
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(Clock, m.Clock);
    EXPECT_EQ(Position, m.Position);
    EXPECT_EQ(Frequency, m.OutFrequency);
    EXPECT_EQ(Trigger, m.OutTrigger);
    EXPECT_EQ(Pointer, m.NotePointer);
    EXPECT_EQ(Note, m.InNote);
    EXPECT_EQ(3, m.Current);
    EXPECT_EQ(37, m.Mutation);
    EXPECT_TRUE(m.NoteCut);
    EXPECT_EQ(0.2f, m.GetStepTime());
    EXPECT_EQ(2, m.Generations);

    // The history is no part of the text: a module that reads it has nothing to undo.
    std::istringstream In(PatchProbe::TextOf(m));
    gremmel Loaded;
    ASSERT_TRUE(Loaded.Load(In));
    EXPECT_FALSE(Loaded.Undo());
    EXPECT_EQ(PatchProbe::TextOf(m), PatchProbe::TextOf(Loaded));
}

TEST(History, DropsTheOldestFirstAndNeverHoldsMoreThanItsBound) {
    PatternHistory h(100);
    const std::size_t Sizes[] = {30, 30, 30, 20, 50, 100, 10};
    for (int i = 0; i < 7; ++i) {
        h.Record(Sized(Sizes[i], i));
        ASSERT_LE(h.Bytes, h.Bound);
        ASSERT_EQ(Counted(h), h.Bytes);
    }
    // 100 alone fills the bound; 10 more pushes it out.
    EXPECT_EQ(std::vector<int>{6}, Tags(h.UndoSide));
    h.Record(Sized(40, 7));
    h.Record(Sized(40, 8));
    EXPECT_EQ((std::vector<int>{6, 7, 8}), Tags(h.UndoSide));
    EXPECT_EQ(90u, h.Bytes);
}

TEST(History, AStateLargerThanTheBoundIsNotKeptButStillEndsTheRedoSide) {
    PatternHistory h(100);
    h.Record(Sized(40, 0));
    h.Record(Sized(40, 1));
    LSys Patterns[4];
    int Generations = 9;
    ASSERT_TRUE(h.Undo(Patterns, Generations));
    EXPECT_EQ(1, Generations);
    EXPECT_EQ(std::vector<int>{9}, Tags(h.RedoSide));

    h.Record(Sized(101, 2));
    EXPECT_EQ(std::vector<int>{0}, Tags(h.UndoSide)) << "older states stay";
    EXPECT_TRUE(h.RedoSide.empty());
    EXPECT_EQ(40u, h.Bytes);
}

TEST(History, UndoAndRedoMakeRoomForThePresent) {
    // The present moves to the other side and may be larger than the state it replaces.
    PatternHistory h(100);
    h.Record(Sized(30, 0));
    h.Record(Sized(30, 1));
    h.Record(Sized(10, 2));
    LSys Patterns[4];
    Patterns[0].CurrentString.assign(60, 'y');
    int Generations = 3;
    ASSERT_TRUE(h.Undo(Patterns, Generations));
    EXPECT_EQ(2, Generations);
    EXPECT_EQ(std::vector<int>{1}, Tags(h.UndoSide)) << "the oldest made room";
    EXPECT_EQ(std::vector<int>{3}, Tags(h.RedoSide));
    EXPECT_EQ(90u, h.Bytes);

    // A present beyond the bound is not kept: redo then goes to the next state there is.
    Patterns[0].CurrentString.assign(150, 'z');
    ASSERT_TRUE(h.Undo(Patterns, Generations));
    EXPECT_EQ(1, Generations);
    EXPECT_TRUE(h.UndoSide.empty());
    EXPECT_EQ(std::vector<int>{3}, Tags(h.RedoSide));
    ASSERT_TRUE(h.Redo(Patterns, Generations));
    EXPECT_EQ(3, Generations);
    EXPECT_EQ(std::string(60, 'y'), Patterns[0].CurrentString);
    EXPECT_EQ(std::vector<int>{1}, Tags(h.UndoSide));
    EXPECT_EQ(Counted(h), h.Bytes);
    EXPECT_FALSE(h.Redo(Patterns, Generations));
    EXPECT_EQ(3, Generations);
}

TEST(History, LargePatternsKeepWithin256MiB) {
    // Pattern 0 is 96 MiB of a symbol no rule rewrites, so every Push keeps 96 MiB more.
    constexpr std::size_t MiB = std::size_t(1) << 20;
    gremmel m;
    m.Patterns[0].CurrentString.assign(96 * MiB, 'x');
    for (int i = 0; i < 4; ++i) {
        m.Push();
        ASSERT_LE(m.History.Bytes, 256 * MiB);
    }
    EXPECT_EQ(PatternHistory::DefaultBound, m.History.Bound);
    EXPECT_EQ(2u, m.History.UndoSide.size()) << "the two oldest were dropped";
    EXPECT_EQ(4, m.Generations);
    EXPECT_TRUE(m.Undo());
    EXPECT_TRUE(m.Undo());
    EXPECT_EQ(2, m.Generations);
    EXPECT_FALSE(m.Undo());
    EXPECT_LE(m.History.Bytes, 256 * MiB);
}

TEST(History, PushStillRunsWhenItsStateIsTooLargeToKeep) {
    gremmel m;
    std::srand(2);
    m.Clear();
    m.Push();
    ASSERT_TRUE(m.Undo());
    gremmel Plain;
    std::istringstream In(PatchProbe::TextOf(m));
    ASSERT_TRUE(Plain.Load(In));
    m.History.Bound = 1;
    m.Push();
    Plain.Push();
    EXPECT_EQ(PatchProbe::TextOf(Plain), PatchProbe::TextOf(m));
    EXPECT_TRUE(m.History.RedoSide.empty());
    // The state before this Push is not kept; the one before Clear still is.
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(0, m.Generations);
}
