// A MIDI controller on "midi_in" of both plug-ins: Program Change selects the pattern that
// plays, each command's Control Change presses it once per rise through 64, the
// channel filter keeps every other channel out (notes too), and other messages change
// nothing. The CV plug-in's pitch_out carries each played note in volts per octave. The
// plug-ins play as the module does (chromatic, at its Speed), so the notes are the pointer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/PatternCommands.h"
#include "lv2/shared/gremmelURIs.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;

// Four patterns that each play one note over and over: "!" takes the incoming note (64),
// and pattern i moves i steps up from it; their lengths are 3, 5, 7 and 9.
std::string FourNotes() {
    std::string Text = "2  0.001 0 -1 0 0 1 2 0 0 64 64\n";
    for (int i = 0; i < 4; ++i) {
        const std::string s = "!" + std::string(i, '+') + "Oo" + std::string(i, '.');
        Text += "1 " + std::to_string(s.size()) + " " + s + "1\n0 " + std::to_string(s.size()) + " " + s + "\n\n";
    }
    return Text;
}

// Every pattern holds "0" under the rule 0 -> "00", so generations count the Pushes.
const std::string Doubling = [] {
    const std::string p = "1 1 01\n0 2 00\n\n";
    return "2  0.5 0 0 0 0 0 100 0 0 64 64\n" + p + p + p + p;
}();

std::vector<int> NotesOn(const std::vector<MidiMessage> &Events) {
    std::vector<int> n;
    for (const MidiMessage &m : Events)
        if ((m.Bytes[0] & 0xF0) == 0x90) n.push_back(m.Bytes[1]);
    return n;
}

// Blocks of 256 samples, with the worker between them unless Work is false; the MIDI sent.
std::vector<MidiMessage> Play(LilvHost &h, int Blocks, bool Work = true) {
    std::vector<MidiMessage> All;
    for (int b = 0; b < Blocks; ++b) {
        if (Work) h.RunWorker();
        h.Run(256);
        for (const MidiMessage &m : h.MidiOut) All.push_back({m.Frame + 256 * b, m.Bytes});
    }
    return All;
}

std::string Patterns(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text.substr(Text.find('\n'));
}

void Controller(LilvHost &h, uint8_t Number, std::vector<uint8_t> Values) {
    for (std::size_t i = 0; i < Values.size(); ++i) h.AddMidi(int64_t(i), {0xB0, Number, Values[i]});
}

uint8_t CC(PatternCommands::Id c) { return PatternCommands::Of(c).Controller; }

}  // namespace

TEST(LV2ControllerInput, ProgramChangeSelectsThePatternThatPlays) {
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, Rate);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(FourNotes()), LV2_STATE_SUCCESS);
        const std::vector<int> First = NotesOn(Play(h, 4));
        ASSERT_FALSE(First.empty());
        EXPECT_EQ(First, std::vector<int>(First.size(), 64));
        EXPECT_EQ(h.Get("length"), 3.0f);
        for (uint8_t p : {2, 3, 1, 0}) {
            h.AddMidi(10, {0xC0, p});
            Play(h, 1);
            EXPECT_EQ(h.Get("length"), float(3 + 2 * p));
            const std::vector<int> Notes = NotesOn(Play(h, 8));
            ASSERT_FALSE(Notes.empty());
            EXPECT_EQ(Notes, std::vector<int>(Notes.size(), 64 + p)) << "pattern " << int(p);
        }
    }
}

TEST(LV2ControllerInput, EachControllerPressesItsCommandOncePerRise) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(Doubling), LV2_STATE_SUCCESS);
    ASSERT_TRUE(h.Settle());
    const std::string Start = Patterns(h);
    // Below 64 nothing is pressed, on any of the five.
    for (const PatternCommands::Row &c : PatternCommands::Table) Controller(h, c.Controller, {0, 1, 32, 63, 0});
    Play(h, 4, false);
    EXPECT_EQ(h.Get("generations"), 0.0f);
    EXPECT_EQ(Patterns(h), Start);
    EXPECT_EQ(h.RunWorker(), 0) << "no command was sent";

    // Push: one press per rise, however long it stays high.
    Controller(h, CC(PatternCommands::Id::Push), {64, 127, 100, 64});
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 1.0f);
    Controller(h, CC(PatternCommands::Id::Push), {0, 64});
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 2.0f);
    // Undo twice, redo once.
    Controller(h, CC(PatternCommands::Id::Undo), {127, 0, 90});
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 0.0f);
    Controller(h, CC(PatternCommands::Id::Redo), {127});
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 1.0f);
    // Breed: the selected pattern stays, the others are its mutants (at 100 %).
    const std::string Before = Patterns(h);
    Controller(h, CC(PatternCommands::Id::Breed), {127});
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 1.0f);
    const std::string Bred = Patterns(h);
    EXPECT_NE(Bred, Before);
    EXPECT_EQ(Bred.substr(0, Bred.find("\n\n")), Before.substr(0, Before.find("\n\n")));
    // Clear: new patterns, grown once.
    h.Set("mutation", 2.0f);
    Controller(h, CC(PatternCommands::Id::Clear), {127});
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 1.0f);
    EXPECT_NE(Patterns(h).substr(0, 40), Bred.substr(0, 40));
}

// Messages that are no control of ours, and control on channels not listened to, leave
// the notes played, the selection and the patterns exactly as without them.
TEST(LV2ControllerInput, OtherMessagesAndChannelsChangeNothing) {
    struct Case {
        int Channel;
        std::vector<uint8_t> Message;
    };
    const Case Cases[] = {
        {0, {0xC0, 4}},            // a program with no pattern
        {0, {0xC0, 127}},          //
        {0, {0xB0, 101, 127}},     // the controllers beside ours
        {0, {0xB0, 107, 127}},     //
        {0, {0xB0, 1, 127}},       // modulation wheel
        {0, {0xE0, 0, 100}},       // pitch bend
        {0, {0xA0, 102, 127}},     // poly pressure on note 102
        {0, {0xD0, 90}},           // channel pressure
        {0, {0xF8}},               // clock
        {0, {0xF0, 0x7E, 0xF7}},   // system exclusive
        {0, {0x66, 0x7F}},         // data without a status byte
        {0, {0xB0, 102, 0xC0}},    // damaged: a data byte of 128 or more
        {0, {0xC0, 0x82}},         //
        {0, {0x90, 0xB2, 100}},    //   a key that does not restart
        {0, {0x90, 50, 0xE4}},     //
        {0, {0x90, 50}},           //   cut short
        {0, {0xB0, 102, 127, 0}},  //   longer than its kind
        {3, {0xC0, 2}},            // channel 1 while listening to 3
        {3, {0xB0, 102, 127}},     //
        {3, {0x90, 50, 100}},      // a key on channel 1 does not restart
        {16, {0xCE, 1}},           // channel 15 while listening to 16
        {1, {0xBF, 104, 127}},     // channel 16 while listening to 1
    };
    // The notes, and the jobs for the worker: only the restore's own (the patterns it replaced).
    int ReferenceJobs = 0;
    const std::vector<MidiMessage> Reference = [&] {
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        h.PlayAsModule();
        EXPECT_EQ(h.RestoreText(FourNotes()), LV2_STATE_SUCCESS);
        std::vector<MidiMessage> Notes = Play(h, 12, false);
        ReferenceJobs = h.RunWorker();
        return Notes;
    }();
    ASSERT_FALSE(Reference.empty());
    for (const Case &c : Cases) {
        SCOPED_TRACE(::testing::Message() << "channel " << c.Channel << ", status " << int(c.Message[0]));
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(FourNotes()), LV2_STATE_SUCCESS);
        const std::string Start = Patterns(h);
        h.Set("midi_in_channel", float(c.Channel));
        h.AddMidi(100, c.Message);
        EXPECT_EQ(Play(h, 12, false), Reference);
        EXPECT_EQ(h.Get("length"), 3.0f);
        EXPECT_EQ(Patterns(h), Start);
        EXPECT_EQ(h.RunWorker(), ReferenceJobs) << "no command was sent";
    }
}

TEST(LV2ControllerInput, TheChosenChannelIsHeardForControlAndNotes) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(FourNotes()), LV2_STATE_SUCCESS);
    h.Set("midi_in_channel", 10.0f);
    h.AddMidi(0, {0xC9, 3});
    Play(h, 1);
    EXPECT_EQ(h.Get("length"), 9.0f);
    // A key on channel 10 restarts the pattern on its note: "!" then takes it.
    h.AddMidi(0, {0x99, 50, 100});
    h.AddMidi(1, {0x89, 50, 0});
    const std::vector<int> Notes = NotesOn(Play(h, 4));
    ASSERT_FALSE(Notes.empty());
    EXPECT_EQ(Notes, std::vector<int>(Notes.size(), 53));
}

// The channel is read with the other controls: moved alone, while the player runs, it is
// heard from the next block on, and the channel left is not.
TEST(LV2ControllerInput, AChannelChosenWhilePlayingIsHeardFromTheNextBlock) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(FourNotes()), LV2_STATE_SUCCESS);
    Play(h, 2);
    h.Set("midi_in_channel", 10.0f);
    h.AddMidi(0, {0xC0, 3});
    Play(h, 1);
    EXPECT_EQ(h.Get("length"), 3.0f);
    h.AddMidi(0, {0xC9, 2});
    Play(h, 1);
    EXPECT_EQ(h.Get("length"), 7.0f);
}

// 1 V per octave from middle C, held while no note sounds, for notes across the range (the
// module's chromatic table, so the note pointer is the MIDI note).
TEST(LV2ControllerInput, PitchOutIsTheNotePlayedInVoltsPerOctave) {
    for (int Note : {0, 11, 24, 48, 59, 60, 61, 69, 72, 100, 127}) {
        SCOPED_TRACE(Note);
        LilvHost h(GREMMEL_URI_CV, Rate);
        h.PlayAsModule();
        // "Oo.." from a note pointer at Note: the note sounds for a step, then rests for three.
        const std::string p = "1 4 Oo..1\n0 4 Oo..\n\n";
        ASSERT_EQ(h.RestoreText("2  0.001 0 -1 0 0 1 2 0 0 " + std::to_string(Note) + " 64\n" + p + p + p + p),
                  LV2_STATE_SUCCESS);
        const float Volts = float(Note - 60) / 12.0f;
        int Checked = 0;
        bool Sounded = false;
        for (int b = 0; b < 4; ++b) {
            h.Run(256);
            const float *Pitch = h.Signal("pitch_out");
            const float *Trigger = h.Signal("trigger_out");
            for (const MidiMessage &m : h.MidiOut)
                if ((m.Bytes[0] & 0xF0) == 0x90) {
                    EXPECT_EQ(m.Bytes[1], Note);
                }
            for (int i = 0; i < 256; ++i) {
                Sounded = Sounded || Trigger[i] > 0.5f;
                if (!Sounded) continue;
                // From the first note on, sounding or not.
                EXPECT_EQ(Pitch[i], Volts) << "sample " << i << " of block " << b;
                ++Checked;
            }
        }
        EXPECT_GT(Checked, 600);
    }
}

// In a scale the played note is the scale's: pitch_out follows the note MIDI out sends, and
// holds it to the next one.
TEST(LV2ControllerInput, PitchOutFollowsTheNotesOfTheScale) {
    LilvHost h(GREMMEL_URI_CV, Rate);
    // A walk up and down, a step every 2 ms at the module's Speed.
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O+o+O++o-O---o+++++O", "0.002")), LV2_STATE_SUCCESS);
    h.Set("pace", 1.0f);
    h.Set("scale", 2.0f);  // D minor over two octaves
    h.Set("root", 2.0f);
    h.Set("low", 50.0f);
    h.Set("high", 74.0f);
    float Expected = 0.0f;
    int Notes = 0;
    for (int b = 0; b < 400; ++b) {
        h.Run(256);
        const float *Pitch = h.Signal("pitch_out");
        std::size_t e = 0;
        for (int i = 0; i < 256; ++i) {
            for (; e < h.MidiOut.size() && h.MidiOut[e].Frame == i; ++e) {
                if ((h.MidiOut[e].Bytes[0] & 0xF0) == 0x90) {
                    Expected = float(h.MidiOut[e].Bytes[1] - 60) / 12.0f;
                    ++Notes;
                }
            }
            if (Notes > 0) {
                ASSERT_EQ(Pitch[i], Expected) << "block " << b << ", sample " << i;
            }
        }
    }
    EXPECT_GT(Notes, 100);
}
