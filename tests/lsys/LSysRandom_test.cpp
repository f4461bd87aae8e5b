// Random symbols, random rule sets and mutation. The generators are checked against
// a replay: after srand(seed) the test records what rand() yields and rebuilds the
// expected result from those values in the documented draw order, so any change in
// the order, the count or the use of a draw shows up.
#include "lsys/LSys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The test and the engine share the one global rand(). The constructor records its values for the
// seed and rewinds it, so the engine must run next, with no other draw in between; Draw then
// yields the same values to the test.
class Replay {
public:
    explicit Replay(unsigned seed) : Seed(seed) {
        srand(seed);
        // The longest use here is 3000 symbols of at most two draws each, 6000 values; at() throws
        // if a longer test runs past the end.
        for (int i = 0; i < 20000; ++i) Values.push_back(rand());
        srand(seed);
    }
    int Draw(int bound) { return Values.at(Next++) % bound; }
    // The engine must have taken exactly as many draws as the replay did.
    void ExpectInStep() const { EXPECT_EQ(rand(), Values.at(Next)) << "seed " << Seed << ", draw " << Next; }

    unsigned Seed;

private:
    std::vector<int> Values;
    std::size_t Next = 0;
};

// The repeats in the table are weights: a dot has 5 chances in 14, an O has one. A # costs a
// second draw, for a rule number cut to its first digit: with n = 12, a draw of 11 gives '1'.
char ExpectedSymbol(Replay &r, int n) {
    const char *symbols = "+-.+-....##Oo!";
    const char s = symbols[r.Draw(14)];
    return s == '#' ? std::to_string(r.Draw(n))[0] : s;
}

struct Rules {
    std::vector<char> Heads;
    std::vector<std::string> Bodies;
};

// The draw order is the rule count, 1 to 9, then for each rule its length, 5 to 14, and its
// symbols. The count comes first because symbols may name rules that are made later.
Rules ExpectedRandomRules(Replay &r) {
    Rules out;
    const int n = r.Draw(9) + 1;
    for (int i = 0; i < n; ++i) {
        const int len = r.Draw(10) + 5;
        std::string body;
        for (int j = 0; j < len; ++j) body.push_back(ExpectedSymbol(r, n));
        out.Heads.push_back(std::to_string(i)[0]);
        out.Bodies.push_back(body);
    }
    return out;
}

// Needs at least one rule, since a draw modulo a count of zero would divide by zero. Percent draws
// run from 0 to 99, so a rate of 0 or less changes nothing and one of 100 or more redraws every
// head and symbol.
Rules ExpectedMutation(Replay &r, Rules in, int rate) {
    const int before = static_cast<int>(in.Heads.size());
    if (r.Draw(100) < rate) {
        in.Bodies.push_back(in.Bodies[r.Draw(before)]);
        in.Heads.push_back(std::to_string(r.Draw(before))[0]);
    }
    // Counts the copied rule too, so heads and symbols drawn from here on may name it.
    const int n = static_cast<int>(in.Heads.size());
    for (int p = 0; p < n; ++p) {
        if (r.Draw(100) < rate) in.Heads[p] = std::to_string(r.Draw(n))[0];
        std::string body;
        for (const char x : in.Bodies[p]) {
            if (r.Draw(100) >= rate) {
                body.push_back(x);
                continue;
            }
            // y is drawn before the extra symbol but placed after it. Each has its own chance, 20
            // and 79 in 100: draws of 10 and 50 leave two symbols, 60 and 5 leave none, so a body
            // can grow or shrink.
            const char y = ExpectedSymbol(r, n);
            if (r.Draw(100) < 20) body.push_back(ExpectedSymbol(r, n));
            if (r.Draw(100) > 20) body.push_back(y);
        }
        in.Bodies[p] = body;
    }
    return in;
}

void ExpectRules(const LSys &l, const Rules &e, const std::string &context) {
    EXPECT_EQ(l.NumRules, static_cast<int>(e.Heads.size())) << context;
    EXPECT_EQ(l.RuleHeads, e.Heads) << context;
    EXPECT_EQ(l.RuleBodies, e.Bodies) << context;
}

// Twelve rules, so that drawn rule numbers of 10 and more must fold to their leading digit.
LSys TwelveRules() {
    LSys l;
    const char *bodies[] = {"0+1.", "", "O-o!", "11", "2.", "+", "3-4", ".....", "9", "!", "0o", "+-+-+-"};
    for (int i = 0; i < 12; ++i) l.AddRule(static_cast<char>('0' + i % 10), bodies[i]);
    // Differs from the "0" that randomising and mutation must leave, so a start string merely
    // carried over is noticed.
    l.CurrentString = "0+.1";
    return l;
}

TEST(LSysRandomChar, FollowsTheDrawsForSmallAndLargeRuleCounts) {
    LSys l;
    for (const int n : {1, 3, 10, 12, 25}) {
        Replay r(100 + n);
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(l.GetRandomChar(n), ExpectedSymbol(r, n)) << "n=" << n;
        r.ExpectInStep();
    }
}

TEST(LSysRandomChar, OneRuleGivesOnlyTheAlphabetAndZero) {
    LSys l;
    srand(7);
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(l.GetRandomChar(1));
    // With one rule the digit draw is taken modulo 1, so '0' is the only digit possible.
    EXPECT_EQ(seen, (std::set<char>{'+', '-', '.', 'O', 'o', '!', '0'}));
}

TEST(LSysRandomChar, TwelveRulesFoldTenAndElevenOntoOne) {
    LSys l;
    srand(11);
    std::set<char> digits;
    for (int i = 0; i < 20000; ++i) {
        const char c = l.GetRandomChar(12);
        if (c >= '0' && c <= '9') digits.insert(c);
    }
    EXPECT_EQ(digits, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

TEST(LSysRandomise, FollowsTheDrawsAndReplacesEverything) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        LSys l = TwelveRules();
        Replay r(seed);
        l.RandomiseRules();
        const Rules e = ExpectedRandomRules(r);
        ExpectRules(l, e, "seed " + std::to_string(seed));
        EXPECT_EQ(l.CurrentString, "0");
        r.ExpectInStep();

        ASSERT_GE(l.NumRules, 1);
        ASSERT_LE(l.NumRules, 9);
        for (int i = 0; i < l.NumRules; ++i) {
            EXPECT_EQ(l.RuleHeads[i], '0' + i);
            const std::string &b = l.RuleBodies[i];
            EXPECT_GE(b.size(), 5u);
            EXPECT_LE(b.size(), 14u);
            for (const char c : b) {
                if (c >= '0' && c <= '9')
                    EXPECT_LT(c - '0', l.NumRules);
                else
                    EXPECT_NE(std::string("+-.Oo!").find(c), std::string::npos) << c;
            }
        }
    }
}

TEST(LSysMutate, FollowsTheDrawsAtEveryRate) {
    LSys source = TwelveRules();
    const Rules in{source.RuleHeads, source.RuleBodies};
    for (const int rate : {-5, 0, 1, 20, 21, 50, 99, 100, 250}) {
        for (unsigned seed = 1; seed <= 15; ++seed) {
            // Adding 10 turns the rates into 5 to 260, above zero and under 1000, so each pair of
            // rate and seed gets a seed of its own.
            Replay r(seed * 1000 + static_cast<unsigned>(rate + 10));
            const LSys m = source.Mutate(rate);
            const std::string context = "rate " + std::to_string(rate) + " seed " + std::to_string(r.Seed);
            ExpectRules(m, ExpectedMutation(r, in, rate), context);
            EXPECT_EQ(m.CurrentString, "0") << context;
            r.ExpectInStep();
        }
    }
}

TEST(LSysMutate, LeavesItsSourceAlone) {
    const LSys before = TwelveRules();
    LSys l = TwelveRules();
    srand(3);
    const LSys m = l.Mutate(100);
    EXPECT_EQ(l.NumRules, before.NumRules);
    EXPECT_EQ(l.RuleHeads, before.RuleHeads);
    EXPECT_EQ(l.RuleBodies, before.RuleBodies);
    EXPECT_EQ(l.CurrentString, before.CurrentString);
    // At rate 100 the first draw is below the rate whatever it is, so one rule is always copied:
    // 12 + 1.
    EXPECT_EQ(m.NumRules, 13);
}

TEST(LSysMutate, ZeroRateCopiesTheRules) {
    LSys l = TwelveRules();
    srand(5);
    const LSys m = l.Mutate(0);
    EXPECT_EQ(m.RuleHeads, l.RuleHeads);
    EXPECT_EQ(m.RuleBodies, l.RuleBodies);
    EXPECT_EQ(m.CurrentString, "0");
}

TEST(LSysMutate, FullRateOnTenRulesGivesElevenDigitHeads) {
    LSys l;
    for (int i = 0; i < 10; ++i) l.AddRule(static_cast<char>('0' + i), "0123456789");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        srand(seed);
        const LSys m = l.Mutate(100);
        // Ten rules and the copy make eleven, so a rule number of 10 can be drawn and must be cut
        // to '1' to stay one digit.
        ASSERT_EQ(m.NumRules, 11);
        ASSERT_EQ(m.RuleHeads.size(), 11u);
        ASSERT_EQ(m.RuleBodies.size(), 11u);
        for (const char h : m.RuleHeads) EXPECT_TRUE(h >= '0' && h <= '9') << h;
    }
}

TEST(LSysMutate, WithoutRulesGivesARulelessCopy) {
    LSys l;
    l.CurrentString = "0+0";
    for (const int rate : {0, 50, 100}) {
        // With no rule to copy, a draw modulo the rule count would divide by zero, so even rate
        // 100 must add nothing.
        const LSys m = l.Mutate(rate);
        EXPECT_EQ(m.NumRules, 0);
        EXPECT_TRUE(m.RuleHeads.empty());
        EXPECT_TRUE(m.RuleBodies.empty());
        EXPECT_EQ(m.CurrentString, "0");
    }
    EXPECT_EQ(l.CurrentString, "0+0");
}

TEST(LSysRandFloat, StepsOfOneTenThousandthFromMin) {
    Replay r(9);
    for (int i = 0; i < 1000; ++i) {
        const float v = RandFloat(2.0f, 4.0f);
        const int k = r.Draw(10000);
        // One draw gives k from 0 to 9999: 5000 gives 3.0 and 9999 gives 3.9998, so the upper
        // bound of 4 is not reached. The tolerance covers float rounding.
        ASSERT_NEAR(v, 2.0f + 2.0f * k / 10000.0f, 1e-5f);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 2.0f + 0.9999f * 2.0f + 1e-5f);
    }
    r.ExpectInStep();
}

}  // namespace
