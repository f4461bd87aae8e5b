// Scales: the note pointer counts degrees of a key, folded into a range. The in-scale sets
// here are written out apart from the class's own tables.
#include "instrument/Scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "module/NoteTable.h"

namespace {

// Pitch classes above the root, by label.
const std::vector<std::pair<std::string, std::set<int>>> Keys = {
    {"Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"Major", {0, 2, 4, 5, 7, 9, 11}},
    {"Minor", {0, 2, 3, 5, 7, 8, 10}},
    {"Harmonic minor", {0, 2, 3, 5, 7, 8, 11}},
    {"Dorian", {0, 2, 3, 5, 7, 9, 10}},
    {"Phrygian", {0, 1, 3, 5, 7, 8, 10}},
    {"Lydian", {0, 2, 4, 6, 7, 9, 11}},
    {"Mixolydian", {0, 2, 4, 5, 7, 9, 10}},
    {"Locrian", {0, 1, 3, 5, 6, 8, 10}},
    {"Major pentatonic", {0, 2, 4, 7, 9}},
    {"Minor pentatonic", {0, 3, 5, 7, 10}},
    {"Blues", {0, 3, 5, 6, 7, 10}},
    {"Whole tone", {0, 2, 4, 6, 8, 10}},
};

bool InKey(int Note, int Kind, int Root) { return Keys[Kind].second.count(((Note - Root) % 12 + 12) % 12) > 0; }

}  // namespace

TEST(Scale, ChromaticOnCIsTheModulesTable) {
    Scale s;
    for (int e = 0; e < NoteTableSize; ++e) {
        EXPECT_EQ(s.Frequency(e), NoteTable[e]) << e;
        EXPECT_EQ(s.Note(e), e < 128 ? e : Scale::Silent) << e;
    }
    for (int m = 0; m < 128; ++m) EXPECT_EQ(s.Entry(m), m);
}

TEST(Scale, LabelsAreTheKindsInOrder) {
    ASSERT_EQ(static_cast<int>(Keys.size()), Scale::Kinds);
    for (int k = 0; k < Scale::Kinds; ++k) EXPECT_EQ(Scale::Labels[k], Keys[k].first);
    EXPECT_STREQ(Scale::RootLabels[0], "C");
    EXPECT_STREQ(Scale::RootLabels[1], "C#");
    EXPECT_STREQ(Scale::RootLabels[11], "B");
}

TEST(Scale, EveryEntryPlaysInScaleAndRangeAndTheLastFourStaySilent) {
    const std::vector<std::pair<int, int>> Ranges = {{0, 127}, {36, 96}, {48, 59}, {60, 72}, {100, 127}, {0, 20}};
    Scale s;
    for (int k = 0; k < Scale::Kinds; ++k)
        for (int Root = 0; Root < 12; ++Root)
            for (const auto &r : Ranges) {
                s.Set(k, Root, r.first, r.second);
                const std::string Case = Keys[k].first + " on " + Scale::RootLabels[Root] + " in " +
                                         std::to_string(r.first) + ".." + std::to_string(r.second);
                for (int e = 0; e < 128; ++e) {
                    const int n = s.Note(e);
                    ASSERT_GE(n, r.first) << Case << ", entry " << e;
                    ASSERT_LE(n, r.second) << Case << ", entry " << e;
                    ASSERT_TRUE(InKey(n, k, Root)) << Case << ", entry " << e << " plays " << n;
                    ASSERT_EQ(s.Frequency(e), NoteTable[n]) << Case << ", entry " << e;
                }
                for (int e = 128; e < NoteTableSize; ++e) {
                    ASSERT_EQ(s.Note(e), Scale::Silent) << Case;
                    ASSERT_EQ(s.Frequency(e), 0.0f) << Case;
                }
            }
}

TEST(Scale, EntriesStepByDegreesFromTheRootAtSixty) {
    struct Case {
        int Kind, Root;
        std::vector<int> From57;  // entries 57, 58, ...
    };
    const std::vector<Case> Cases = {
        {Scale::Major, 0, {55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74}},
        {Scale::Minor, 9, {64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83}},
        {Scale::MinorPentatonic, 9, {62, 64, 67, 69, 72, 74, 76, 79, 81}},
        {Scale::WholeTone, 1, {55, 57, 59, 61, 63, 65, 67, 69, 71, 73}},
        {Scale::Blues, 11, {65, 66, 69, 71, 74, 76, 77, 78, 81}},
        {Scale::Chromatic, 7, {64, 65, 66, 67, 68}},
    };
    Scale s;
    for (const Case &c : Cases) {
        s.Set(c.Kind, c.Root, 0, 127);
        for (std::size_t i = 0; i < c.From57.size(); ++i)
            EXPECT_EQ(s.Note(57 + static_cast<int>(i)), c.From57[i]) << Keys[c.Kind].first << " entry " << 57 + i;
    }
}

TEST(Scale, FoldsByOctavesAndNarrowRangesKeepTheKey) {
    struct Case {
        int Kind, Root, Low, High;
        std::vector<std::pair<int, int>> EntryToNote;
    };
    const std::vector<Case> Cases = {
        // An octave down (entry 53 is 48) and two up (entry 74 is 84) fold to 60 and 72.
        {Scale::Major, 0, 60, 72, {{53, 60}, {74, 72}, {56, 65}, {60, 60}, {67, 72}}},
        // Only E and F of C major lie in 64..66: C is nearer E, A nearer F.
        {Scale::Major, 0, 64, 66, {{62, 64}, {63, 65}, {60, 64}, {65, 65}, {67, 64}}},
        // F and G in 65..67: C lies five semitones from each, and takes the lower; D is
        // nearer F, B nearer G.
        {Scale::Major, 0, 65, 67, {{60, 65}, {67, 65}, {61, 65}, {66, 67}}},
        // Only C sharp in range, no note of C major: the nearest, the lower of C and D.
        {Scale::Major, 0, 61, 61, {{60, 60}, {61, 60}, {0, 60}, {127, 60}}},
        // Low above high is the same range.
        {Scale::Major, 0, 72, 60, {{53, 60}, {74, 72}}},
        // A one-note range on a note of the key plays only it.
        {Scale::MinorPentatonic, 9, 69, 69, {{0, 69}, {60, 69}, {127, 69}}},
    };
    Scale s;
    for (const Case &c : Cases) {
        s.Set(c.Kind, c.Root, c.Low, c.High);
        for (const auto &p : c.EntryToNote)
            EXPECT_EQ(s.Note(p.first), p.second)
                << Keys[c.Kind].first << " " << c.Low << ".." << c.High << " entry " << p.first;
    }
}

TEST(Scale, PointersReduceAsThePlayersDo) {
    Scale s;
    s.Set(Scale::Dorian, 2, 40, 90);
    EXPECT_EQ(s.Note(133), s.Note(1));
    EXPECT_EQ(s.Note(60 + 132 * 5), s.Note(60));
    EXPECT_EQ(s.Note(-1), Scale::Silent);
    EXPECT_EQ(s.Note(-4), Scale::Silent);
    EXPECT_EQ(s.Note(-5), s.Note(127));
    EXPECT_EQ(s.Frequency(-132 * 3 + 7), s.Frequency(7));
}

TEST(Scale, IncomingNotesLandOnTheNearestDegree) {
    Scale s;
    s.Set(Scale::Major, 0, 0, 127);
    // C sharp lies between C and D: the lower.
    const std::vector<std::pair<int, int>> NoteToEntry = {{60, 60}, {61, 60}, {62, 61}, {72, 67}, {59, 59}, {58, 58}};
    for (const auto &p : NoteToEntry) EXPECT_EQ(s.Entry(p.first), p.second) << "note " << p.first;
    EXPECT_EQ(s.Entry(-3), s.Entry(0));
    EXPECT_EQ(s.Entry(500), s.Entry(127));

    for (int k = 0; k < Scale::Kinds; ++k)
        for (int Root = 0; Root < 12; ++Root) {
            s.Set(k, Root, 0, 127);
            for (int m = 12; m < 116; ++m) {
                const int n = s.Note(s.Entry(m));
                if (InKey(m, k, Root))
                    ASSERT_EQ(n, m) << Keys[k].first << " on " << Root;
                else
                    ASSERT_LE(std::abs(n - m), 1) << Keys[k].first << " on " << Root << ", note " << m;
            }
        }
}

TEST(Scale, IncomingFrequenciesLandOnTheNearestNotesDegree) {
    Scale s;
    s.Set(Scale::MinorPentatonic, 9, 0, 127);
    // A 440 is the root at entry 60; a little sharp or flat it is still A; A sharp is
    // nearer A than C.
    const std::vector<std::pair<double, int>> Cases = {{440.0, 60},
                                                       {452.0, 60},
                                                       {428.0, 60},
                                                       {466.164, 60},
                                                       {523.251, 61},
                                                       {220.0, 55},
                                                       {NoteTable[127], s.Entry(127)}};
    for (const auto &c : Cases) EXPECT_EQ(s.EntryForFrequency(c.first, -7), c.second) << c.first << " Hz";
    // What the module's player would not take either leaves the entry as it was.
    for (const double Hz : {0.0, -5.0, static_cast<double>(NoteTable[0]), 12600.0, static_cast<double>(NAN)})
        EXPECT_EQ(s.EntryForFrequency(Hz, -7), -7) << Hz << " Hz";
    Scale Chromatic;
    for (int m = 1; m < 128; ++m) EXPECT_EQ(Chromatic.EntryForFrequency(NoteTable[m], -1), m);
}

TEST(Scale, OutOfRangeSettingsAreClamped) {
    Scale a, b;
    a.Set(99, 40, -5, 300);
    b.Set(Scale::WholeTone, 11, 0, 127);
    EXPECT_EQ(a.Type, Scale::WholeTone);
    for (int e = 0; e < NoteTableSize; ++e) EXPECT_EQ(a.Note(e), b.Note(e));
}
