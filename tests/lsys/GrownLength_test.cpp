// The length a pattern would grow to, worked out without growing it: equal to the length
// of the string the rewriting steps make, and capped where the real string could not exist.
#include "lsys/LSys.h"
#include "support/LSysRules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(LSysGrownLength, EqualsTheLengthTheStepsMake) {
    struct Case {
        const char *What;
        Rules R;
        std::string Start;
    };
    const Case Cases[] = {
        {"doubling", {{'0', "00"}}, "0"},
        {"non-heads stay", {{'0', "+0-"}}, ".0.0"},
        {"the last rule a symbol heads wins", {{'0', "000"}, {'0', "0+"}}, "0"},
        {"an empty body", {{'0', "1"}, {'1', ""}, {'2', "22"}}, "0122"},
        {"lengths that come and go", {{'0', "12"}, {'1', ""}, {'2', "0"}}, "0"},
        {"no rules", {}, "0+0"},
        {"an empty string", {{'0', "00"}}, ""},
        {"heads that are no digits", {{'a', "ab"}, {'b', "a"}, {'\xff', "\xff\xff"}}, "a\xff"},
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.What);
        LSys l = Make(c.R, c.Start);
        for (int Steps = 0; Steps <= 12; ++Steps) {
            EXPECT_EQ(Make(c.R, c.Start).GrownLength(Steps, 1u << 30), l.CurrentString.size()) << Steps;
            l.Process();
        }
    }
    // Random rules over the module's alphabet.
    std::mt19937 Random(3);
    const std::string Alphabet = "0123456789.+-!Oo";
    for (int k = 0; k < 50; ++k) {
        Rules R;
        for (char Head = '0'; Head <= '9'; ++Head) {
            std::string Body(Random() % 6, ' ');
            for (char &s : Body) s = Alphabet[Random() % Alphabet.size()];
            R.push_back({Head, Body});
        }
        const LSys Start = Make(R, "0");
        LSys l = Start;
        for (int Steps = 0; Steps <= 6; ++Steps) {
            ASSERT_EQ(Start.GrownLength(Steps, LSys::LongestString), l.CurrentString.size()) << k << ", " << Steps;
            l.Process();
        }
    }
}

TEST(LSysGrownLength, LengthsPastTheLimitAreCappedHoweverManySteps) {
    const LSys Doubling = Make({{'0', "00"}}, "0");
    EXPECT_EQ(Doubling.GrownLength(26, LSys::LongestString), LSys::LongestString);
    EXPECT_EQ(Doubling.GrownLength(27, LSys::LongestString), LSys::LongestString + 1);
    for (const long long Steps : {64LL, 2147483647LL, 1LL << 62})
        EXPECT_EQ(Doubling.GrownLength(Steps, LSys::LongestString), LSys::LongestString + 1) << Steps;
    // Growing by one symbol a step passes the limit only after as many steps.
    const LSys Creeping = Make({{'0', "0+"}}, "0");
    EXPECT_EQ(Creeping.GrownLength(999, 1000), 1000u);
    EXPECT_EQ(Creeping.GrownLength(1000, 1000), 1001u);
    EXPECT_EQ(Creeping.GrownLength(-5, 1000), 1u);
    // A bounded pattern stays bounded.
    EXPECT_EQ(Make({{'0', "1"}, {'1', "0"}}, "01").GrownLength(1LL << 62, 10), 2u);
}

}  // namespace
