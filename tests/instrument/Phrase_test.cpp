// A pattern's phrase: the notes the MIDI output plays from its first symbol, and the rule
// that says whether it plays.
#include "instrument/Phrase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Scale At(int Type, int Root = 0, int Low = 0, int High = 127) {
    Scale s;
    s.Set(Type, Root, Low, High);
    return s;
}

TEST(Phrase, NotesStartWhereTheTriggerRisesOrThePitchMovesWhileHeld) {
    // O: C4 from step 0; "+O" while held moves the pitch: a new note at step 2; "o" ends it
    // at step 3; "O" again at step 5 after a rest.
    const Phrase p("O+Oo-O", At(Scale::Major), 8);
    ASSERT_EQ(p.Notes().size(), 3u);
    const int Steps[] = {0, 2, 5}, Lengths[] = {2, 1, 3}, Midi[] = {60, 62, 60}, Symbols[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.Notes()[i].Step, Steps[i]) << i;
        EXPECT_EQ(p.Notes()[i].Steps, Lengths[i]) << i;
        EXPECT_EQ(p.Notes()[i].Midi, Midi[i]) << i;
        EXPECT_EQ(p.Notes()[i].Symbol, Symbols[i]) << i;
    }
}

TEST(Phrase, APatternWrapsWithItsPointerWhereItWas) {
    // Every pass climbs a degree of D minor from the root: E4, F4, G4, A4. A pass is one
    // step longer than the pattern: the player's step past its last symbol plays nothing.
    const Phrase p("+Oo", At(Scale::Minor, 2), 16);
    ASSERT_EQ(p.Notes().size(), 4u);
    const int Midi[] = {64, 65, 67, 69};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.Notes()[i].Midi, Midi[i]) << i;
        EXPECT_EQ(p.Notes()[i].Step, 1 + 4 * i) << i;
    }
}

TEST(Phrase, TheRangeFoldsTheNotes) {
    // Below the root, B3 folds up into C4 to B4; a pitch class the range lacks plays the
    // nearest one it has, which is the held note again: no new note.
    const auto Midi = [](const Phrase &p) {
        std::vector<int> m;
        for (const Phrase::Note &n : p.Notes()) m.push_back(n.Midi);
        return m;
    };
    EXPECT_EQ(Midi(Phrase("-O-O", At(Scale::Chromatic, 0, 60, 71), 4)), (std::vector<int>{71, 70}));
    EXPECT_EQ(Midi(Phrase("+O+O+O", At(Scale::Chromatic, 0, 60, 62), 6)), (std::vector<int>{61, 62}));
}

struct RuleCase {
    const char *Why;
    std::string Pattern;
    bool Plays;
};

TEST(Phrase, TheRule) {
    const RuleCase Cases[] = {
        {"three pitches, a note every four steps", "+Oo0", true},
        {"one pitch only", "Oo00", false},
        {"two pitches only", "+Oo-Oo00", false},
        {"the first note after eight steps", "00000000+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0", false},
        {"the first note at step 7", "000000+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0+Oo0", true},
        {"a rest of 24 steps", "+Oo+Oo+Oo+Oo+Oo+Oo" + std::string(22, '0') + "+Oo+Oo+Oo", false},
        {"a rest of 23 steps", "+Oo+Oo+Oo+Oo+Oo+Oo" + std::string(21, '0') + "+Oo+Oo+Oo", true},
        {"a held note is one note-on", "+OOOOOOOOOOOOOOO", false},
        {"silence", "", false},
        {"five notes in 64 steps", "+Oo" + std::string(10, '0'), false},
    };
    for (const RuleCase &c : Cases) {
        const Phrase p(c.Pattern, At(Scale::Major));
        EXPECT_EQ(p.Plays(), c.Plays) << c.Why;
        EXPECT_EQ(p.Shortfall() == 0, c.Plays) << c.Why;
    }
    // Closer is less.
    EXPECT_LT(Phrase("+Oo-Oo00", At(Scale::Major)).Shortfall(), Phrase("Oo00", At(Scale::Major)).Shortfall());
    EXPECT_LT(Phrase("Oo00", At(Scale::Major)).Shortfall(), Phrase("", At(Scale::Major)).Shortfall());
}

TEST(Phrase, SilentEntriesPlayNothing) {
    // A pointer driven to the table's silent entries (128 to 131) starts no note.
    Scale Keys = At(Scale::Chromatic);
    std::string Up(68, '+');
    const Phrase p(Up + "Oo", Keys, 70);
    EXPECT_TRUE(p.Notes().empty());
}

TEST(Phrase, OnlyTheSymbolsStepsReachCount) {
    // A step plays one symbol: a pattern far longer than the steps played is judged by its
    // first ones, the same as its start alone (and without copying it whole).
    std::string Long;
    for (int i = 0; i < 4000; ++i) Long += i % 3 ? "+Oo" : "-O.o";
    const Phrase Whole(Long, At(Scale::Major)), Start(Long.substr(0, Phrase::RuleSteps), At(Scale::Major));
    ASSERT_EQ(Whole.Notes().size(), Start.Notes().size());
    for (std::size_t i = 0; i < Whole.Notes().size(); ++i) {
        EXPECT_EQ(Whole.Notes()[i].Step, Start.Notes()[i].Step);
        EXPECT_EQ(Whole.Notes()[i].Midi, Start.Notes()[i].Midi);
    }
    EXPECT_TRUE(Whole.Plays());
}

}  // namespace
