// The one note detector behind the printed events, the MIDI export and the piano roll.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/TavrinPlugin.h"
#include "host/NoteDetector.h"

namespace {

const float A4 = TavrinPlugin::EncodePitch(440), B4 = TavrinPlugin::EncodePitch(493.883f);
const float Silent = TavrinPlugin::EncodePitch(0);

std::vector<NoteChange> ScanAll(NoteDetector &d, const std::vector<float> &Note, const std::vector<float> &Trig,
                                int Block) {
    std::vector<NoteChange> Got;
    auto Keep = [&Got](const NoteChange &c) { Got.push_back(c); };
    for (int at = 0; at < int(Note.size()); at += Block)
        d.Scan(Note.data() + at, Trig.data() + at, std::min(Block, int(Note.size()) - at), Keep);
    d.End(Keep);
    return Got;
}

struct Edge {
    long long Sample;
    bool On;
    int Note;
};

void ExpectEdges(const std::vector<NoteChange> &Got, const std::vector<Edge> &Want) {
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Want.size(); i++) {
        EXPECT_EQ(Got[i].Sample, Want[i].Sample) << i;
        EXPECT_EQ(Got[i].On, Want[i].On) << i;
        EXPECT_EQ(Got[i].Note, Want[i].Note) << i;
    }
}

// The edges are the same however the samples are cut into blocks: a one-sample block
// puts every edge on a block boundary.
TEST(NoteDetector, NotesFollowTheTriggerAndTheNoteAcrossBlocks) {
    const std::vector<float> Note = {-1, A4, A4, B4, B4, B4, 0.5f, -1, A4, A4, A4};
    const std::vector<float> Trig = {0, 1, 1, 1, 0, 0.0099f, 0.01f, 0, 1, 0.5f, 1};
    for (int Block : {1, 3, 4, 64}) {
        NoteDetector d;
        std::vector<NoteChange> Got = ScanAll(d, Note, Trig, Block);
        ExpectEdges(Got, {{1, true, 69},
                          {3, false, 69},
                          {3, true, 71},
                          {4, false, 71},
                          {6, true, 123},
                          {7, false, 123},
                          {8, true, 69},
                          {11, false, 69}});
        if (Got.size() == 8) {
            EXPECT_DOUBLE_EQ(Got[0].Frequency, TavrinPlugin::DecodePitch(A4));
            EXPECT_DOUBLE_EQ(Got[2].Frequency, Got[3].Frequency);  // an off carries its note's frequency
            EXPECT_DOUBLE_EQ(Got[4].Frequency, 9750.0);
        }
        EXPECT_EQ(d.Position, 11);
    }
}

// 0 Hz and notes past MIDI's range: kept as events with no note, or dropped on and off
// alike, so a kept note's off is never lost when a dropped one follows it at once.
TEST(NoteDetector, SilentNotesAreKeptOrDroppedWhole) {
    const float High = TavrinPlugin::EncodePitch(13000);
    const std::vector<float> Note = {A4, Silent, Silent, High, A4, A4};
    const std::vector<float> Trig = {1, 1, 1, 1, 1, 0};
    NoteDetector Keep;
    ExpectEdges(ScanAll(Keep, Note, Trig, 4), {{0, true, 69},
                                               {1, false, 69},
                                               {1, true, NoteDetector::None},
                                               {3, false, NoteDetector::None},
                                               {3, true, NoteDetector::None},
                                               {4, false, NoteDetector::None},
                                               {4, true, 69},
                                               {5, false, 69}});
    NoteDetector Drop;
    Drop.KeepSilent = false;
    ExpectEdges(ScanAll(Drop, Note, Trig, 4), {{0, true, 69}, {1, false, 69}, {4, true, 69}, {5, false, 69}});
}

TEST(NoteDetector, EndAndResetForgetTheSoundingNote) {
    const float Note[] = {A4, A4, A4};
    const float Trig[] = {1, 1, 1};
    std::vector<NoteChange> Got;
    auto Keep = [&Got](const NoteChange &c) { Got.push_back(c); };
    NoteDetector d;
    d.Position = 100;
    d.Scan(Note, Trig, 2, Keep);
    d.Reset();  // the caller ended the note itself: the next high sample starts it again
    d.Scan(Note + 2, Trig + 2, 1, Keep);
    d.End(Keep);
    d.End(Keep);
    ExpectEdges(Got, {{100, true, 69}, {102, true, 69}, {103, false, 69}});
    EXPECT_EQ(d.Position, 103);
}

TEST(NoteDetector, NearestNote) {
    const struct {
        double Hz;
        int Note;
    } Cases[] = {
        {440.0, 69},
        {261.626, 60},
        {8.176, 0},
        {12543.85, 127},
        {452.8, 69},
        {453.0, 70},
        {0.0, NoteDetector::None},
        {-5.0, NoteDetector::None},
        {6.0, NoteDetector::None},
        {13000.0, NoteDetector::None},
        {std::nan(""), NoteDetector::None},
    };
    for (const auto &c : Cases) EXPECT_EQ(NoteDetector::NearestNote(c.Hz), c.Note) << c.Hz << " Hz";
    // Through the module's encoding: decoding must land on the same note.
    for (int n : {0, 21, 60, 69, 108, 127}) {
        double Hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        EXPECT_EQ(NoteDetector::NearestNote(TavrinPlugin::DecodePitch(TavrinPlugin::EncodePitch(Hz))), n);
    }
}

}  // namespace
