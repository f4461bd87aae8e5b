// Ages grown beside a pattern's string, derived again from its rules, and what density,
// accent and spread make of its notes' ages.
#include "instrument/SymbolAges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lsys/LSys.h"
#include "lsys/Xoshiro256.h"
#include "module/gremmelEngine.h"

namespace {

std::vector<int> AgesOf(const SymbolAges &a) {
    std::vector<int> v;
    for (int i = 0; i < static_cast<int>(a.Size()); ++i) v.push_back(a.At(i));
    return v;
}

// "0" -> "O0o", "o" unruled: every step puts a new note in the middle, so the notes' ages
// read from the outside in: 1, 2, 3, ...
LSys Nested() {
    LSys p;
    p.AddRule('0', "O0o");
    p.CurrentString = "0";
    return p;
}

}  // namespace

TEST(SymbolAges, GrowBesideTheStringAndDeriveTheSame) {
    LSys p = Nested();
    SymbolAges Grown;
    Grown.Derive(p, 0);
    EXPECT_EQ(AgesOf(Grown), (std::vector<int>{0}));
    for (int g = 1; g <= 3; ++g) {
        const LSys Before = p;
        p.Process();
        Grown.Grow(SymbolAges(Grown), Before, p, g);
    }
    ASSERT_EQ(p.CurrentString, "OOO0ooo");
    // Written by the step that wrote them; unruled symbols keep their age.
    EXPECT_EQ(AgesOf(Grown), (std::vector<int>{1, 2, 3, 3, 3, 2, 1}));
    EXPECT_EQ(Grown.Notes().Total(), 3u);
    EXPECT_EQ(Grown.Notes().Oldest(), 1);
    EXPECT_EQ(Grown.Notes().Youngest(), 3);
    SymbolAges Derived;
    Derived.Derive(p, 3);
    EXPECT_EQ(AgesOf(Derived), AgesOf(Grown));
    EXPECT_EQ(Derived.At(-1), 0);
    EXPECT_EQ(Derived.At(7), 0);

    // A rule that gives its head back leaves it as it was.
    LSys Same;
    Same.AddRule('0', "O1o");
    Same.AddRule('1', "1");
    Same.CurrentString = "0";
    SymbolAges s;
    s.Derive(Same, 0);
    for (int g = 1; g <= 2; ++g) {
        const LSys Before = Same;
        Same.Process();
        s.Grow(SymbolAges(s), Before, Same, g);
    }
    EXPECT_EQ(AgesOf(s), (std::vector<int>{1, 1, 1}));
    SymbolAges d;
    d.Derive(Same, 5);
    EXPECT_EQ(AgesOf(d), AgesOf(s));
}

TEST(SymbolAges, AStringTheRulesDoNotGiveIsOneAge) {
    struct Case {
        std::string Text;
        int Generations;
    };
    for (const Case &c : {Case{"OOO0oo", 3}, Case{"O.o.O.o", 0}, Case{"OOO0ooo", 2}, Case{"OOO0ooo", 900000}}) {
        LSys p = Nested();
        p.CurrentString = c.Text;
        SymbolAges a;
        a.Derive(p, c.Generations);
        EXPECT_EQ(AgesOf(a), std::vector<int>(c.Text.size(), 0)) << c.Text << " after " << c.Generations;
        EXPECT_EQ(a.Notes().Total(), static_cast<uint32_t>(std::count(c.Text.begin(), c.Text.end(), 'O')));
    }
    // An engine's own patterns always derive: Clear, Push and Breed.
    Xoshiro256 r(11);
    gremmelEngine e(r);
    e.Clear(r);
    for (int k = 0; k < 4; ++k) e.Push();
    e.Breed(r);
    for (const LSys &p : e.Patterns) {
        SymbolAges a;
        a.Derive(p, e.Generations);
        ASSERT_EQ(a.Size(), p.CurrentString.size());
        int Highest = 0;
        for (size_t i = 0; i < a.Size(); ++i) Highest = std::max<int>(Highest, a.At(static_cast<int>(i)));
        EXPECT_GT(Highest, 0) << p.CurrentString.substr(0, 40);
    }
}

TEST(NoteAges, DensityDropsTheYoungestFirstAndALowerDensityASuperset) {
    // Notes of ages 1 (2 of them), 2 (4), 3 (8), 4 (16): 30 in all.
    NoteAges n;
    std::vector<std::pair<int, int>> Notes;  // age, place
    int Place = 0;
    for (int Age = 1; Age <= 4; ++Age)
        for (int k = 0; k < 1 << Age; ++k) {
            n.Add(static_cast<uint8_t>(Age));
            Notes.push_back({Age, Place++});
        }
    n.Done();
    EXPECT_EQ(n.Total(), 30u);
    std::vector<bool> Before(Notes.size(), true);
    for (const int Density : {100, 75, 50, 25, 10, 0}) {
        std::vector<bool> Kept;
        int Count = 0, YoungestKept = 0, OldestDropped = 99;
        for (const auto &[Age, At] : Notes) {
            const bool k = n.Keeps(static_cast<uint8_t>(Age), NoteAges::Rank(42, At, 0), Density);
            EXPECT_EQ(k, n.Keeps(static_cast<uint8_t>(Age), NoteAges::Rank(42, At, 0), Density));
            Kept.push_back(k);
            Count += k;
            if (k) YoungestKept = std::max(YoungestKept, Age);
            if (!k) OldestDropped = std::min(OldestDropped, Age);
        }
        EXPECT_LE(YoungestKept, OldestDropped) << Density;
        for (size_t i = 0; i < Kept.size(); ++i) EXPECT_TRUE(!Kept[i] || Before[i]) << Density << " note " << i;
        // The share kept is the density's, within the youngest generation kept.
        EXPECT_NEAR(Count, 30 * Density / 100.0, 4.0) << Density;
        Before = Kept;
    }
    // Density 50: ages 1 to 3 (14 notes) are kept whole and one of age 4 at most.
    int Kept3 = 0;
    for (const auto &[Age, At] : Notes)
        Kept3 += Age <= 3 && n.Keeps(static_cast<uint8_t>(Age), NoteAges::Rank(42, At, 0), 50);
    EXPECT_EQ(Kept3, 14);
}

TEST(NoteAges, AccentByAgeAndSpreadByPlace) {
    NoteAges n;
    for (const uint8_t Age : {2, 3, 4, 6}) n.Add(Age);
    n.Done();
    struct Case {
        int Base, Age, Accent, Spread;
        uint32_t Rank;
        int Velocity;
    };
    const Case Cases[] = {
        {100, 2, 0, 0, 7, 100},             // nothing asked: the velocity as it was
        {60, 2, 40, 0, 7, 100},             // the oldest: the full amount
        {60, 6, 40, 0, 7, 60},              // the youngest: none
        {60, 4, 40, 0, 7, 80},              // half way
        {60, 3, 40, 0, 7, 90},              // a quarter of the way
        {100, 2, 127, 0, 7, 127},           // capped
        {100, 6, 0, 40, 0, 60},             // the lowest rank moves it down the most
        {100, 6, 0, 40, 0xFFFFFFFFu, 127},  // the highest up, within 127
        {10, 6, 0, 40, 0, 1},               // and never below 1
        {100, 6, 0, 40, 0x80000000u, 100},  // the middle rank not at all
    };
    for (const Case &c : Cases)
        EXPECT_EQ(n.Velocity(c.Base, static_cast<uint8_t>(c.Age), c.Accent, c.Spread, c.Rank), c.Velocity)
            << c.Base << " age " << c.Age << " accent " << c.Accent << " spread " << c.Spread;
    // One age: all notes take the full accent.
    NoteAges One;
    One.Add(0);
    One.Done();
    EXPECT_EQ(One.Velocity(60, 0, 30, 0, 0), 90);
    // Ranks: the same place and seed the same, different ones apart.
    EXPECT_EQ(NoteAges::Rank(5, 17, 1), NoteAges::Rank(5, 17, 1));
    EXPECT_NE(NoteAges::Rank(5, 17, 1), NoteAges::Rank(5, 18, 1));
    EXPECT_NE(NoteAges::Rank(5, 17, 1), NoteAges::Rank(6, 17, 1));
    EXPECT_NE(NoteAges::Rank(5, 17, 1), NoteAges::Rank(5, 17, 0));
}
