// The plug-ins' own random source: the published sequence, its text form, and draws that
// stay in bounds without favouring any number.
#include "lsys/Xoshiro256.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds Xoshiro256 to known outputs, to a strict text form and to even, bounded draws. FromWords
// overwrites the state the seed made, so a test can start from any four words. ToText and FromText
// carry that state across, and comparing texts is how the tests tell whether two generators stand
// at the same point. Apart from FromEntropy the seeds are fixed, so the statistical checks come
// out alike on every run.
Xoshiro256 FromWords(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    Xoshiro256 g(0);
    g.State[0] = a;
    g.State[1] = b;
    g.State[2] = c;
    g.State[3] = d;
    return g;
}

}  // namespace

TEST(Xoshiro256, GivesTheReferenceSequence) {
    // The reference implementation's first outputs from the state 1, 2, 3, 4.
    Xoshiro256 g = FromWords(1, 2, 3, 4);
    // The first output follows from the second word: 2 * 5 = 10, rotated left by 7 is 1280, times
    // 9 is 11520. The step then turns that word into 2 ^ (3 ^ 1) = 0, hence the 0 that follows.
    const uint64_t Expected[] = {11520ULL,
                                 0ULL,
                                 1509978240ULL,
                                 1215971899390074240ULL,
                                 1216172134540287360ULL,
                                 607988272756665600ULL,
                                 16172922978634559625ULL,
                                 8476171486693032832ULL,
                                 10595114339597558777ULL,
                                 2904607092377533576ULL};
    for (const uint64_t e : Expected) EXPECT_EQ(g.Next(), e);
}

TEST(Xoshiro256, TextCarriesTheSequenceOn) {
    Xoshiro256 a(12345);
    for (int i = 0; i < 100; ++i) a.Next();
    const std::string Text = a.ToText();
    // Four words of 16 hex digits with three blanks between them.
    EXPECT_EQ(Text.size(), Xoshiro256::Tag.size() + 4 * 16 + 3);
    EXPECT_EQ(Text.rfind(Xoshiro256::Tag, 0), 0u);

    // A different seed, so equal draws can come only from the text.
    Xoshiro256 b(1);
    ASSERT_TRUE(b.FromText(Text));
    EXPECT_EQ(b.ToText(), Text);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Draw(1000 + i), b.Draw(1000 + i)) << i;
}

TEST(Xoshiro256, RefusesEveryOtherTextAndKeepsItsState) {
    // The first word holds every hex digit, letters included, which the upper-case check below
    // relies on.
    const std::string Good = FromWords(0x0123456789abcdefULL, 2, 3, 4).ToText();
    const std::string Words = Good.substr(Xoshiro256::Tag.size());
    // The entries with a doubled blank and a plus sign keep the right length, and a lenient number
    // parser would take them. Four zero words are well formed, but xoshiro never leaves that state
    // and would give only zeros.
    const std::vector<std::string> Bad = {
        "",
        Words,
        "xoshiro256 " + Words,
        Good + " ",
        Good + "\n",
        Good.substr(0, Good.size() - 1),
        Good.substr(0, Good.size() - 1) + "g",
        std::string(Xoshiro256::Tag) + "0123456789abcdef  000000000000002 0000000000000003 0000000000000004",
        std::string(Xoshiro256::Tag) + "+123456789abcdef 0000000000000002 0000000000000003 0000000000000004",
        std::string(Xoshiro256::Tag) + "0000000000000000 0000000000000000 0000000000000000 0000000000000000",
    };
    Xoshiro256 g(99);
    const std::string Before = g.ToText();
    for (const std::string &t : Bad) {
        EXPECT_FALSE(g.FromText(t)) << '"' << t << '"';
        // A refused text may not leave part of itself behind, even when its first three words were
        // good.
        EXPECT_EQ(g.ToText(), Before);
    }
    // Either case of hex digit reads.
    std::string Upper = Good;
    // Starts behind the tag, which has to match as written; blanks and decimal digits pass through
    // toupper unchanged.
    for (std::size_t i = Xoshiro256::Tag.size(); i < Upper.size(); ++i) Upper[i] = static_cast<char>(toupper(Upper[i]));
    ASSERT_TRUE(g.FromText(Upper));
    EXPECT_EQ(g.ToText(), Good);
}

TEST(Xoshiro256, DrawsAreInBoundsAndEven) {
    Xoshiro256 g(7);
    for (const int Bound : {1, 3, 14, 100, 10000}) {
        std::vector<int> Seen(Bound, 0);
        // Gives 2000 draws per value up to bound 100. Bound 10000 gets 200000 draws, about 20 per
        // value, too few to judge evenness, so only its limits are checked.
        const int Draws = 2000 * (Bound < 100 ? Bound : 100);
        for (int i = 0; i < Draws; ++i) {
            const int v = g.Draw(Bound);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, Bound);
            ++Seen[v];
        }
        if (Bound > 100) continue;
        // The count for one value strays by about 45 at most as a standard deviation, so 200
        // leaves wide room.
        for (int v = 0; v < Bound; ++v) EXPECT_NEAR(Seen[v], 2000, 200) << "bound " << Bound << ", value " << v;
    }
    // A bound just above half the range is where a plain modulo would favour low numbers most.
    const int Half = (1 << 30) + 1;
    int Low = 0;
    // Half / 2 is 536870912, so about half of the draws should fall below it; each one that does
    // adds 1.
    for (int i = 0; i < 20000; ++i) Low += g.Draw(Half) < Half / 2;
    EXPECT_NEAR(Low, 10000, 400);
}

// Seeding rand twice alike makes First the value it must give next. Had FromEntropy called rand or
// srand, the last check would see another number. The two generators are made back to back, so a
// seed from a clock in whole seconds would usually make them equal.
TEST(Xoshiro256, EntropyGivesFreshSequencesAndLeavesRandAlone) {
    srand(31);
    const int First = rand();
    srand(31);
    Xoshiro256 a = Xoshiro256::FromEntropy();
    Xoshiro256 b = Xoshiro256::FromEntropy();
    EXPECT_NE(a.ToText(), b.ToText());
    EXPECT_NE(a.Next(), b.Next());
    EXPECT_EQ(rand(), First);
}
