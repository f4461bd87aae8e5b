// Rule lists, the rewriting step, copying and the bracket extractor.
#include "lsys/LSys.h"
#include "support/LSysRules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fills patterns through Make, AddRule and direct writes to the public members, then checks what
// Process, Kill, copying and GetBranch leave behind. Process rewrites CurrentString in place, one
// generation a call, while the rules stay. Its results are held against fixed cases and, for
// random patterns, against LiteralScan, which must see the string before Process replaces it.
// NumRules has to agree with both rule arrays.
TEST(LSysRules, NewPatternIsEmpty) {
    LSys l;
    EXPECT_EQ(l.NumRules, 0);
    EXPECT_TRUE(l.RuleHeads.empty());
    EXPECT_TRUE(l.RuleBodies.empty());
    EXPECT_EQ(l.CurrentString, "");
}

// Rules with the same head are both kept, in the order added. Kill drops rules only, so the
// Process after it finds nothing to replace and leaves "1.1" alone.
TEST(LSysRules, AddRuleAppendsDuplicatesAndKillKeepsTheString) {
    LSys l = Make({{'1', "+"}, {'1', "-"}}, "1.1");
    EXPECT_EQ(l.NumRules, 2);
    EXPECT_EQ(l.RuleHeads, (std::vector<char>{'1', '1'}));
    EXPECT_EQ(l.RuleBodies, (std::vector<std::string>{"+", "-"}));

    l.Kill();
    EXPECT_EQ(l.NumRules, 0);
    EXPECT_TRUE(l.RuleHeads.empty());
    EXPECT_TRUE(l.RuleBodies.empty());
    EXPECT_EQ(l.CurrentString, "1.1");
    l.Process();
    EXPECT_EQ(l.CurrentString, "1.1");
}

// Each symbol of the old string is replaced once and new symbols are not looked at again. With 0
// -> 1 and 1 -> 0, "01" gives "10"; replacing rule by rule would make "11" and then "00".
TEST(LSysProcess, Cases) {
    struct Case {
        const char *what;
        Rules rules;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"empty string stays empty", {{'0', "01"}}, "", ""},
        {"no rules leaves the string", {}, "0+1", "0+1"},
        {"later rule wins", {{'1', "+"}, {'1', "-"}}, "1", "-"},
        {"empty body deletes its head", {{'0', ""}}, "0.0", "."},
        {"symbols without rules keep their places", {{'0', "+-"}}, ".0O", ".+-O"},
        {"rewrite is parallel", {{'0', "1"}, {'1', "0"}}, "01", "10"},
        {"non-digit and high-bit heads",
         {{'.', "ab"}, {'\xff', "\x80"}},
         ".\xff.",
         "ab\x80"
         "ab"},
        {"NUL is a symbol like any other", {{'\0', "z"}}, std::string("a\0b", 3), "azb"},
        {"bodies around the slot size",
         {{'a', std::string(31, 'x')}, {'b', std::string(32, 'y')}, {'c', std::string(33, 'z')}},
         "abcab",
         std::string(31, 'x') + std::string(32, 'y') + std::string(33, 'z') + std::string(31, 'x') +
             std::string(32, 'y')},
    };
    for (const Case &c : cases) {
        LSys l = Make(c.rules, c.in);
        l.Process();
        EXPECT_EQ(l.CurrentString, c.out) << c.what;
        EXPECT_EQ(l.NumRules, static_cast<int>(c.rules.size())) << c.what;
    }
}

// Each call starts from the last result: "01" becomes "01" plus "0", so the lengths run 2, 3, 5,
// 8.
TEST(LSysProcess, SuccessiveGenerations) {
    LSys l = Make({{'0', "01"}, {'1', "0"}}, "0");
    const char *expected[] = {"01", "010", "01001", "01001010"};
    for (const char *e : expected) {
        l.Process();
        EXPECT_EQ(l.CurrentString, e);
    }
}

// Random rule sets over a small alphabet (so that heads repeat and symbols hit rules)
// mixed with arbitrary bytes, long bodies and strings long enough to cross many
// internal buffer boundaries.
TEST(LSysProcess, MatchesLiteralScanOnRandomRuleSets) {
    std::mt19937 gen(12345);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    const std::string alphabet = "0123456789.+-!Oo";
    auto symbol = [&]() -> char {
        // One symbol in eight is any byte, NUL and high-bit ones included.
        return pick(8) == 0 ? static_cast<char>(pick(256)) : alphabet[pick(static_cast<int>(alphabet.size()))];
    };
    for (int round = 0; round < 300; ++round) {
        LSys l;
        const int rules = pick(14);
        for (int i = 0; i < rules; ++i) {
            const int kind = pick(10);
            // One body in ten is empty, one in ten has 30 to 109 symbols, the others 0 to 15.
            const int len = kind == 0 ? 0 : kind == 1 ? 30 + pick(80) : pick(16);
            std::string body;
            for (int j = 0; j < len; ++j) body += symbol();
            // Most heads are digits, so up to 13 rules often share one and the later rule has to
            // win.
            l.AddRule(pick(6) == 0 ? static_cast<char>(pick(256)) : alphabet[pick(10)], body);
        }
        const int len = round % 10 == 0 ? 40000 + pick(20000) : pick(300);
        for (int j = 0; j < len; ++j) l.CurrentString += symbol();
        // Strings can grow many times over in a step; the limit skips the second step once the
        // first has reached 2000000 symbols.
        for (int gen_step = 0; gen_step < 2 && l.CurrentString.size() < 2000000; ++gen_step) {
            const std::string expected = LiteralScan(l);
            l.Process();
            ASSERT_EQ(l.CurrentString, expected) << "round " << round << " step " << gen_step;
        }
    }
}

// Tries the copy constructor by changing the copy, then assignment by changing the source. Writing
// straight into a.RuleBodies would show through in c if the two shared storage.
TEST(LSysCopy, CopiesAreIndependent) {
    LSys a = Make({{'0', "0+"}}, "0");
    LSys b(a);
    b.Process();
    b.AddRule('1', "-");
    EXPECT_EQ(a.CurrentString, "0");
    EXPECT_EQ(a.NumRules, 1);
    EXPECT_EQ(b.CurrentString, "0+");

    LSys c;
    c = a;
    a.Process();
    a.RuleBodies[0] = "x";
    EXPECT_EQ(c.CurrentString, "0");
    EXPECT_EQ(c.RuleBodies[0], "0+");
    EXPECT_EQ(c.NumRules, 1);
}

// The result is what lies between the first character and the bracket that closes it, inner pairs
// included. The first character is not checked, so "]a]b" gives "a". Without a closing bracket the
// result is empty.
TEST(LSysBranch, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"[ab]cd", "ab"}, {"[a[b]c]d", "a[b]c"}, {"[abc", ""}, {"x]y", ""}, {"[]", ""}, {"", ""},
        {"[", ""},        {"]a]b", "a"},
    };
    LSys l;
    for (const auto &c : cases) EXPECT_EQ(l.GetBranch(c.first), c.second) << c.first;
}

}  // namespace
