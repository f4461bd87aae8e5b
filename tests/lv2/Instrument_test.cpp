// Both plug-ins as instruments in our lilv test host: a fresh instance plays at once, in
// its scale and range; MIDI out carries the channel and velocity set; each instance draws
// its patterns from a generator of its own, kept in its state, and never from rand(); and
// with sync on every pass through a loop plays the same notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/TavrinPlugin.h"
#include "lv2/shared/gremmelURIs.h"
#include "module/NoteTable.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;
constexpr int Block = 256;

bool IsNoteOn(const MidiMessage &m) { return (m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0; }

std::string Patch(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    // The four patterns: everything after the settings line.
    return Text.substr(Text.find('\n') + 1);
}

void Press(LilvHost &h, const char *Symbol) {
    h.Set(Symbol, 1.0f);
    h.Run(Block);
    h.Set(Symbol, 0.0f);
    h.Run(Block);
    ASSERT_TRUE(h.Settle());
}

// Note-ons over Frames frames, with their frames; CV: each checked against note out.
std::vector<std::pair<int64_t, int>> Play(LilvHost &h, int64_t Frames, bool Cv) {
    std::vector<std::pair<int64_t, int>> Notes;
    for (int64_t Start = 0; Start < Frames; Start += Block) {
        h.Run(Block);
        for (const MidiMessage &m : h.MidiOut) {
            if (!IsNoteOn(m)) continue;
            Notes.push_back({Start + m.Frame, m.Bytes[1]});
            // The CV note out carries the very note MIDI out names, in the pitch convention.
            if (Cv && m.Frame < Block) {
                EXPECT_EQ(h.Signal("note_out")[m.Frame], TavrinPlugin::EncodePitch(NoteTable[m.Bytes[1]]));
            }
        }
    }
    return Notes;
}

}  // namespace

TEST(LV2Instrument, AFreshInstancePlaysWithinTwoSecondsInItsKey) {
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, Rate);
        const auto Notes = Play(h, 2 * 48000, std::string(Uri) == GREMMEL_URI_CV);
        ASSERT_FALSE(Notes.empty());
        // The defaults: A minor pentatonic from C3 to C6.
        for (const auto &[Frame, Note] : Notes) {
            EXPECT_GE(Note, 48);
            EXPECT_LE(Note, 84);
            const int Class = (Note - 9 + 120) % 12;
            EXPECT_TRUE(Class == 0 || Class == 3 || Class == 5 || Class == 7 || Class == 10) << Note;
        }
    }
}

TEST(LV2Instrument, EveryNoteLiesInTheScaleAndRange) {
    struct Case {
        int Scale, Root, Low, High;
        std::set<int> Classes;  // semitones above the root
    };
    const Case Cases[] = {
        {0, 0, 0, 127, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {1, 2, 50, 74, {0, 2, 4, 5, 7, 9, 11}},  // D major
        {3, 9, 40, 60, {0, 2, 3, 5, 7, 8, 11}},  // A harmonic minor
        {10, 4, 60, 65, {0, 3, 5, 7, 10}},       // E minor pentatonic, narrower than an octave
        {11, 7, 30, 90, {0, 3, 5, 6, 7, 10}},    // G blues
        {12, 1, 0, 127, {0, 2, 4, 6, 8, 10}},    // C# whole tone
    };
    for (const Case &c : Cases) {
        for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
            SCOPED_TRACE(std::string(Uri) + " scale " + std::to_string(c.Scale));
            LilvHost h(Uri, Rate);
            // Up and down by degrees, and back to the key's degree.
            ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O+o+O+o+O+o+O+o!O-o-O-o-O-o")), LV2_STATE_SUCCESS);
            h.Set("scale", float(c.Scale));
            h.Set("root", float(c.Root));
            h.Set("low", float(c.Low));
            h.Set("high", float(c.High));
            h.Set("tempo", 300.0f);
            h.Set("division", 5.0f);  // 1/32: forty steps a second
            // Keys put the pointer on their nearest degree; "!" plays from there.
            std::vector<std::pair<int64_t, int>> Notes;
            for (int k = 0; k < 20; ++k) {
                h.AddMidi(0, {0x90, uint8_t(20 + 5 * k), 90});
                h.AddMidi(1, {0x80, uint8_t(20 + 5 * k), 0});
                for (const auto &n : Play(h, 48000, std::string(Uri) == GREMMEL_URI_CV)) Notes.push_back(n);
            }
            EXPECT_GT(Notes.size(), 200u);
            std::set<int> Heard;
            for (const auto &[Frame, Note] : Notes) {
                EXPECT_TRUE(c.Classes.count((Note - c.Root + 120) % 12)) << Note;
                if (c.High - c.Low >= 12) {
                    EXPECT_GE(Note, c.Low);
                    EXPECT_LE(Note, c.High);
                }
                Heard.insert(Note);
            }
            EXPECT_GT(Heard.size(), 1u) << "the pointer moves";
        }
    }
}

// "!" and a restart put the pointer on the degree nearest the incoming note, from a key on
// either plug-in and from "note in" on the CV one: in A minor pentatonic (A C D E G), A#
// goes down to A, B up to C, F# up to G; a low F# is a G folded into the range.
TEST(LV2Instrument, IncomingNotesLandOnTheNearestDegree) {
    const std::pair<int, int> Cases[] = {{69, 69}, {70, 69}, {71, 72}, {60, 60}, {66, 67}, {30, 55}};
    for (const auto &[In, Out] : Cases) {
        for (bool ByKey : {true, false}) {
            SCOPED_TRACE(std::to_string(In) + (ByKey ? " key" : " note in"));
            LilvHost h(GREMMEL_URI_CV, Rate);
            ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("!O")), LV2_STATE_SUCCESS);
            h.Run(Block);
            const float Hz = 440.0f * std::pow(2.0f, float(In - 69) / 12.0f);
            for (int i = 0; i < Block; ++i) {
                h.Signal("note_in")[i] = TavrinPlugin::EncodePitch(Hz);
                h.Signal("trigger_in")[i] = !ByKey && i >= 10 ? 1.0f : 0.0f;
            }
            if (ByKey) h.AddMidi(10, {0x90, uint8_t(In), 90});
            std::vector<int> Notes;
            for (int b = 0; b < 48; ++b) {
                h.Run(Block);
                // One rising edge: the trigger stays high from then on.
                if (!ByKey) std::fill(h.Signal("trigger_in"), h.Signal("trigger_in") + Block, 1.0f);
                for (const MidiMessage &m : h.MidiOut)
                    if (IsNoteOn(m)) Notes.push_back(m.Bytes[1]);
            }
            ASSERT_FALSE(Notes.empty());
            EXPECT_EQ(Notes.front(), Out);
        }
    }
}

TEST(LV2Instrument, MidiOutCarriesTheChannelAndVelocity) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.Set("channel", 5.0f);
    h.Set("velocity", 77.0f);
    int On = 0, Off = 0;
    for (int b = 0; b < 4 * 48000 / Block; ++b) {
        h.Run(Block);
        for (const MidiMessage &m : h.MidiOut) {
            ASSERT_EQ(m.Bytes[0] & 0x0F, 4) << "channel 5";
            if (IsNoteOn(m)) {
                EXPECT_EQ(m.Bytes[2], 77);
                ++On;
            } else {
                ++Off;
            }
        }
    }
    EXPECT_GT(On, 0);
    EXPECT_GT(Off, 0);
    // A note sounding when the channel changes ends on the channel it began on.
    h.Set("channel", 16.0f);
    h.Deactivate();
    h.Activate();
    h.Run(Block);
    ASSERT_FALSE(h.MidiOut.empty());
    EXPECT_EQ(h.MidiOut[0].Bytes[0] & 0x0F, 4);
}

TEST(LV2Instrument, EachInstanceHasItsOwnRandomness) {
    LilvHost a(GREMMEL_URI_MIDI, Rate), b(GREMMEL_URI_MIDI, Rate);
    a.Run(Block);
    b.Run(Block);
    EXPECT_NE(Patch(a), Patch(b)) << "two new instances";
    Press(a, "clear");
    Press(b, "clear");
    EXPECT_NE(Patch(a), Patch(b)) << "and their Clear";
}

// A reopened session breeds as the saved one would have: the saved instance and two that
// restored its state make the same patterns from there on.
TEST(LV2Instrument, ARestoredStateBreedsTheSamePatterns) {
    LilvHost Saved(GREMMEL_URI_MIDI, Rate);
    Press(Saved, "clear");
    Press(Saved, "push");
    LilvHost::StateMap State;
    ASSERT_EQ(Saved.SaveAll(State), LV2_STATE_SUCCESS);
    ASSERT_EQ(State.count(LilvHost::Map(gremmelURIs::Random)), 1u);
    LilvHost b(GREMMEL_URI_MIDI, Rate), c(GREMMEL_URI_MIDI, Rate);
    for (LilvHost *h : {&b, &c}) {
        ASSERT_EQ(h->RestoreAll(State), LV2_STATE_SUCCESS);
        h->Run(Block);
    }
    for (const char *Command : {"breed", "clear", "breed"}) {
        SCOPED_TRACE(Command);
        for (LilvHost *h : {&Saved, &b, &c}) Press(*h, Command);
        EXPECT_EQ(Patch(b), Patch(Saved));
        EXPECT_EQ(Patch(c), Patch(Saved));
    }
    // A generator's state that is no such state is refused.
    State[LilvHost::Map(gremmelURIs::Random)].second = std::string("xoshiro256** 0", 15);
    EXPECT_NE(b.RestoreAll(State), LV2_STATE_SUCCESS);
}

TEST(LV2Instrument, TheHostsRandIsNeverTouched) {
    auto Numbers = [] {
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(rand());
        return v;
    };
    srand(4242);
    const std::vector<int> Expected = Numbers();
    srand(4242);
    {
        LilvHost a(GREMMEL_URI_CV, Rate, LilvHost::WorkerKind::None), b(GREMMEL_URI_MIDI, Rate);
        for (LilvHost *h : {&a, &b}) {
            for (const char *Command : {"clear", "push", "breed", "undo"}) Press(*h, Command);
            LilvHost::StateMap State;
            ASSERT_EQ(h->SaveAll(State), LV2_STATE_SUCCESS);
            ASSERT_EQ(h->RestoreAll(State), LV2_STATE_SUCCESS);
            ASSERT_EQ(h->Restore("", 0, false), LV2_STATE_SUCCESS);
            h->Run(Block);
        }
    }
    EXPECT_EQ(Numbers(), Expected);
}

// A loop of two bars at 120 beats a minute, sixteen times: each pass plays the same notes
// at the same frames of the pass, whatever the previous pass left in the player.
TEST(LV2Instrument, EveryLoopPassWithSyncPlaysTheSameNotes) {
    const auto Urid = [](const char *Uri) { return LilvHost::Map(Uri); };
    constexpr int64_t Pass = 2 * 4 * 24000;  // two bars of four beats, 24000 frames a beat
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, Rate);
        // Four degrees higher every round of thirteen steps, which do not divide a pass.
        ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O+o.+O-o.O++o")), LV2_STATE_SUCCESS);
        h.Set("sync", 1.0f);
        std::vector<std::vector<std::pair<int64_t, int>>> Passes(16);
        for (int k = 0; k < 16; ++k) {
            for (int64_t f = 0; f < Pass; f += Block) {
                // The host's position at the start of every block, back to bar 0 at each pass.
                const double Beat = double(f) / 24000.0;
                h.AddObject(0, Urid(LV2_TIME__Position),
                            {{Urid(LV2_TIME__frame), Urid(LV2_ATOM__Long), double(f)},
                             {Urid(LV2_TIME__speed), Urid(LV2_ATOM__Float), 1.0},
                             {Urid(LV2_TIME__bar), Urid(LV2_ATOM__Long), std::floor(Beat / 4.0)},
                             {Urid(LV2_TIME__barBeat), Urid(LV2_ATOM__Float), std::fmod(Beat, 4.0)},
                             {Urid(LV2_TIME__beatUnit), Urid(LV2_ATOM__Int), 4},
                             {Urid(LV2_TIME__beatsPerBar), Urid(LV2_ATOM__Float), 4},
                             {Urid(LV2_TIME__beatsPerMinute), Urid(LV2_ATOM__Float), 120}});
                h.Run(Block);
                for (const MidiMessage &m : h.MidiOut)
                    if (IsNoteOn(m)) Passes[k].push_back({f + m.Frame, m.Bytes[1]});
            }
        }
        ASSERT_GT(Passes[0].size(), 3u);
        for (int k = 1; k < 16; ++k) EXPECT_EQ(Passes[k], Passes[0]) << "pass " << k;
    }
}
