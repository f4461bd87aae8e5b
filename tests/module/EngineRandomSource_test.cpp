// Where the engine's random numbers come from: rand() by default, as the module always
// drew them, or a source its owner hands it, which then never touches rand().
#include <gtest/gtest.h>

#include <cstdlib>

#include "lsys/Xoshiro256.h"
#include "module/gremmelEngine.h"

namespace {

bool Same(const LSys &a, const LSys &b) {
    return a.NumRules == b.NumRules && a.RuleHeads == b.RuleHeads && a.RuleBodies == b.RuleBodies &&
           a.CurrentString == b.CurrentString;
}

void ExpectSamePatterns(const gremmelEngine &a, const gremmelEngine &b) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(a.Patterns[i], b.Patterns[i])) << "pattern " << i;
}

}  // namespace

TEST(EngineRandomSource, ByDefaultDrawsFromRandInTheModulesOrder) {
    // The engine's commands against the same steps done on bare patterns from the same rand().
    srand(17);
    gremmelEngine e;
    e.Clear();
    e.Mutation = 40;
    e.Current = 1;
    e.Breed();
    const int After = rand();

    srand(17);
    LSys p[4];
    for (LSys &l : p) l.RandomiseRules();
    for (LSys &l : p) {
        l.RandomiseRules();
        l.Process();
    }
    for (const int i : {0, 2, 3}) {
        p[i] = p[1].Mutate(40);
        p[i].Process();
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(e.Patterns[i], p[i])) << "pattern " << i;
    EXPECT_EQ(rand(), After);
}

TEST(EngineRandomSource, OwnSourceLeavesRandAsItWas) {
    srand(5);
    const int Expected[3] = {rand(), rand(), rand()};
    srand(5);
    Xoshiro256 g(1);
    gremmelEngine e(g);
    e.Clear(g);
    e.Push();
    e.Mutation = 100;
    e.Breed(g);
    EXPECT_EQ(rand(), Expected[0]);
    EXPECT_EQ(rand(), Expected[1]);
    EXPECT_EQ(rand(), Expected[2]);
}

TEST(EngineRandomSource, SavedStateBreedsAsTheOriginalWouldHave) {
    // One engine goes on drawing; the other is restored from its patterns and the source's
    // text, as a reopened session is, and must make the same patterns from then on.
    Xoshiro256 g(2024);
    gremmelEngine a(g);
    a.Clear(g);
    a.Push();
    a.Mutation = 30;
    const std::string Saved = g.ToText();

    Xoshiro256 h = Xoshiro256::FromEntropy();
    gremmelEngine b(h);
    ASSERT_TRUE(h.FromText(Saved));
    for (int i = 0; i < 4; ++i) b.Patterns[i] = a.Patterns[i];
    b.Generations = a.Generations;
    b.Mutation = a.Mutation;

    for (const int Parent : {0, 3}) {
        a.Current = b.Current = Parent;
        a.Breed(g);
        b.Breed(h);
        ExpectSamePatterns(a, b);
    }
    a.Clear(g);
    b.Clear(h);
    ExpectSamePatterns(a, b);

    // And two sources seeded apart draw different patterns.
    Xoshiro256 Other(2025);
    gremmelEngine c(Other);
    c.Clear(Other);
    bool AllSame = true;
    for (int i = 0; i < 4; ++i) AllSame = AllSame && Same(a.Patterns[i], c.Patterns[i]);
    EXPECT_FALSE(AllSame);
}
