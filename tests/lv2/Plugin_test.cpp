// Both plug-ins in our lilv test host: the CV outputs against the module's own sample loop,
// the MIDI output against gremmel-host's MIDI export, MIDI input, the UI's messages, the
// state (round trip and bad states), the commands in a queued worker and without one, and
// the limit on Push.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/FileText.h"
#include "support/HostFixtures.h"
#include "support/HostProcess.h"
#include "support/LilvHost.h"
#include "support/TestHost.h"

namespace {

constexpr double Rate = 48000.0;

// A patch text of grown random patterns, the same every run.
std::string GrownText(unsigned Seed, int Pushes, float StepTime) {
    srand(Seed);
    gremmelEngine e;
    e.Clear();
    for (int i = 0; i < Pushes; ++i) e.Push();
    e.StepTime = StepTime;
    // The first pattern that starts and ends notes.
    auto Plays = [](const std::string &p) {
        return p.find('O') != std::string::npos && p.find('o') != std::string::npos;
    };
    while (e.Current < 3 && !Plays(e.Patterns[e.Current].CurrentString)) ++e.Current;
    std::ostringstream Out;
    e.StreamOut(Out);
    return Out.str();
}

// The module's own player, loaded with the same text, on the same inputs.
struct Reference {
    explicit Reference(const std::string &Text) {
        e.Initialise(&Host);
        std::istringstream In(Text);
        EXPECT_TRUE(e.Load(In));
    }
    HostInfo Host = TestHost(1, static_cast<int>(Rate));
    gremmelEngine e;
};

// Inputs that exercise the trigger and the note search: a pulse every Period samples,
// high for a third of it, and a note that moves every pulse.
void FillInputs(float *Note, float *Trigger, long long Start, int n, int Period) {
    for (int i = 0; i < n; ++i) {
        const long long s = Start + i;
        Trigger[i] = (s % Period) < Period / 3 ? 0.8f : 0.0f;
        Note[i] = TavrinPlugin::EncodePitch(110.0f * float(1 + (s / Period) % 7));
    }
}

std::vector<MidiMessage> Absolute(const std::vector<MidiMessage> &Events, long long Start) {
    std::vector<MidiMessage> Out;
    for (const MidiMessage &m : Events) Out.push_back({m.Frame + Start, m.Bytes});
    return Out;
}

// The channel events of a format-0 Standard MIDI File, with absolute tick times.
std::vector<MidiMessage> ReadMidiFile(const std::string &Path) {
    const std::string b = FileText(Path);
    std::vector<MidiMessage> Out;
    std::size_t p = 14 + 8;  // header chunk, then the track chunk's header
    long long Tick = 0;
    auto Byte = [&](std::size_t i) { return static_cast<uint8_t>(b.at(i)); };
    while (p < b.size()) {
        uint32_t Delta = 0;
        uint8_t c;
        do {
            c = Byte(p++);
            Delta = (Delta << 7) | (c & 0x7F);
        } while (c & 0x80);
        Tick += Delta;
        const uint8_t Status = Byte(p);
        if (Status == 0xFF) {
            const uint8_t Length = Byte(p + 2);
            if (Byte(p + 1) == 0x2F) break;
            p += 3 + Length;
        } else {
            Out.push_back({Tick, {Status, Byte(p + 1), Byte(p + 2)}});
            p += 3;
        }
    }
    return Out;
}

LV2_URID Urid(const char *Uri) { return LilvHost::Map(Uri); }

std::string Saved(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text;
}

// A patch text without its first line, the settings and the player's clock.
std::string Patterns(const std::string &Text) { return Text.substr(Text.find('\n')); }

// The version and the eleven fields of a patch text's first line.
std::vector<std::string> Settings(const std::string &Text) {
    std::istringstream In(Text.substr(0, Text.find('\n')));
    std::vector<std::string> f;
    for (std::string w; In >> w;) f.push_back(w);
    EXPECT_EQ(f.size(), 12u);
    return f;
}

// Presses a command's trigger for one block and lets it go in the next.
void Press(LilvHost &h, const char *Symbol) {
    h.Set(Symbol, 1.0f);
    h.Run(64);
    h.Set(Symbol, 0.0f);
    h.Run(64);
}

}  // namespace

TEST(LV2Plugin, BothPluginsHaveTheirPorts) {
    // The ports sessions and presets already store keep their index and symbol; the table
    // may only add rows after them.
    using namespace gremmelPorts;
    LilvHost Cv(GREMMEL_URI_CV), Midi(GREMMEL_URI_MIDI);
    ASSERT_EQ(Cv.Ports.size(), Count(true));
    ASSERT_EQ(Midi.Ports.size(), Count(false));
    const char *Symbols[] = {"midi_in", "midi_out", "notify",  "pattern",    "speed",    "mutation",    "note_cut",
                             "push",    "clear",    "breed",   "undo",       "redo",     "generations", "length",
                             "sync",    "division", "note_in", "trigger_in", "note_out", "trigger_out"};
    const char *Later[] = {"scale", "root", "low", "high", "channel", "velocity", "tempo", "pace"};
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(Cv.Ports[i].Symbol, Symbols[i]);
        if (i < 16) {
            EXPECT_EQ(Midi.Ports[i].Symbol, Symbols[i]);
        }
    }
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(Cv.Ports[Extra(k, true)].Symbol, Later[k]);
        EXPECT_EQ(Midi.Ports[Extra(k, false)].Symbol, Later[k]);
    }
    EXPECT_TRUE(Cv.Ports[16].Signal && Cv.Ports[16].Input && Cv.Ports[19].Signal && !Cv.Ports[19].Input);
    // The ports both gained later follow each one's own; then pitch_out, the CV plug-in's
    // alone, and the ports of the wave after it, on both.
    for (LilvHost *h : {&Cv, &Midi}) {
        const std::size_t Base = h == &Cv ? 20 : 16;
        EXPECT_EQ(h->Ports[Base + 8].Symbol, "midi_in_channel");
        EXPECT_EQ(h->Ports[Base + 9].Symbol, "refused");
        EXPECT_FALSE(h->Ports[Base + 9].Input);
    }
    EXPECT_EQ(Cv.Ports[30].Symbol, "pitch_out");
    EXPECT_TRUE(Cv.Ports[30].Signal && !Cv.Ports[30].Input);
    EXPECT_EQ(Midi.Ports[26].Symbol, "loop");
    EXPECT_EQ(Cv.Ports[31].Symbol, "loop");
    EXPECT_EQ(Midi.Get("mutation"), 2.0f);
    EXPECT_EQ(Midi.Get("division"), 4.0f);
}

// The CV plug-in is the module's own loop on the same text and inputs, whatever the block
// lengths, and whatever control values the host holds when it restores.
TEST(LV2Plugin, CvOutputsEqualTheModulesOwnLoop) {
    const std::string Text = GrownText(11, 4, 0.002f);
    for (int Block : {1, 64, 256, 1000}) {
        SCOPED_TRACE(Block);
        LilvHost h(GREMMEL_URI_CV, Rate);
        h.PlayAsModule();
        h.Set("speed", 0.3f);
        h.Set("pattern", 2.0f);
        ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
        Reference r(Text);
        std::vector<float> NoteIn(Block), TriggerIn(Block), Note(Block), Trigger(Block);
        long long Start = 0;
        int Notes = 0;
        for (; Start < 96000; Start += Block) {
            FillInputs(h.Signal("note_in"), h.Signal("trigger_in"), Start, Block, 4801);
            FillInputs(NoteIn.data(), TriggerIn.data(), Start, Block, 4801);
            h.Run(Block);
            r.e.Run(NoteIn.data(), TriggerIn.data(), Note.data(), Trigger.data(), Block);
            for (int i = 0; i < Block; ++i) {
                ASSERT_EQ(h.Signal("note_out")[i], Note[i]) << Start + i;
                ASSERT_EQ(h.Signal("trigger_out")[i], Trigger[i]) << Start + i;
            }
            for (const MidiMessage &m : h.MidiOut) Notes += (m.Bytes[0] & 0xF0) == 0x90;
        }
        EXPECT_GT(Notes, 20) << "the patterns play notes, and they go out as MIDI";
    }
}

// "note in" counts only on the sample where "trigger in" rises, so a note that moves on
// every sample shows whether that very sample was read; pulses of one sample, a trigger
// exactly at the threshold and NaN samples move the latch at odd places.
TEST(LV2Plugin, CvReadsNoteInOnTheSampleTheTriggerRises) {
    const std::string Text = HostFixtures::GremmelText("!O.o+!O-o", "0.0001");
    auto Inputs = [](float *Note, float *Trigger, long long Start, int n) {
        for (int i = 0; i < n; ++i) {
            const long long s = Start + i;
            Note[i] = TavrinPlugin::EncodePitch(100.0f + float(s % 997));
            Trigger[i] = (s * 7919) % 113 < 20 ? 0.5f : s % 211 == 5 ? 0.01f : 0.0f;
            if (s % 509 == 0) Trigger[i] = std::nanf("");
        }
    };
    for (int Block : {1, 7, 64, 333}) {
        SCOPED_TRACE(Block);
        LilvHost h(GREMMEL_URI_CV, Rate);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
        Reference r(Text);
        std::vector<float> NoteIn(Block), TriggerIn(Block), Note(Block), Trigger(Block);
        for (long long Start = 0; Start < 20000; Start += Block) {
            Inputs(h.Signal("note_in"), h.Signal("trigger_in"), Start, Block);
            Inputs(NoteIn.data(), TriggerIn.data(), Start, Block);
            h.Run(Block);
            r.e.Run(NoteIn.data(), TriggerIn.data(), Note.data(), Trigger.data(), Block);
            for (int i = 0; i < Block; ++i) {
                ASSERT_EQ(h.Signal("note_out")[i], Note[i]) << Start + i;
                ASSERT_EQ(h.Signal("trigger_out")[i], Trigger[i]) << Start + i;
            }
        }
    }
}

// Keys on "midi_in" (held across blocks, two at once, on and off on one frame, at the
// first and last frame, all notes off) play the same notes on the MIDI plug-in, which has
// no signal buffers, as on the CV plug-in, whose notes come from the outputs it fills.
TEST(LV2Plugin, MidiKeysPlayTheSameOnBothPlugins) {
    const std::string Text = HostFixtures::GremmelText("!O+O-o.", "0.0002");
    LilvHost Midi(GREMMEL_URI_MIDI, Rate), Cv(GREMMEL_URI_CV, Rate);
    Midi.PlayAsModule();
    Cv.PlayAsModule();
    ASSERT_EQ(Midi.RestoreText(Text), LV2_STATE_SUCCESS);
    ASSERT_EQ(Cv.RestoreText(Text), LV2_STATE_SUCCESS);
    int Notes = 0;
    for (int b = 0; b < 400; ++b) {
        std::vector<std::pair<int, std::vector<uint8_t>>> Events;
        const uint8_t Key = uint8_t(40 + b % 20);
        if (b % 5 == 0) Events.push_back({(b * 13) % 64, {0x90, Key, 100}});
        if (b % 5 == 2) Events.push_back({(b * 29) % 64, {0x80, uint8_t(Key - 2), 0}});
        if (b % 17 == 3) Events.insert(Events.end(), {{0, {0x90, 70, 90}}, {0, {0x80, 70, 0}}, {63, {0x90, 71, 90}}});
        if (b % 37 == 20) Events.push_back({31, {0xB0, 123, 0}});
        for (const auto &e : Events) {
            Midi.AddMidi(e.first, e.second);
            Cv.AddMidi(e.first, e.second);
        }
        Midi.Run(64);
        Cv.Run(64);
        ASSERT_EQ(Midi.MidiOut, Cv.MidiOut) << b;
        for (const MidiMessage &m : Midi.MidiOut) Notes += (m.Bytes[0] & 0xF0) == 0x90;
    }
    EXPECT_GT(Notes, 100);
}

// For the same patch, gremmel-host's MIDI export and the MIDI plug-in send the same notes
// at the same samples (at 24000 ticks a quarter and 120 beats a minute a tick is a sample).
// Hosts may give an input and an output one buffer (in-place processing): the outputs are
// the same as with buffers of their own.
TEST(LV2Plugin, CvInputsSharingTheOutputsBuffersPlayTheSame) {
    const std::string Text = GrownText(11, 4, 0.002f);
    LilvHost h(GREMMEL_URI_CV, Rate);
    h.PlayAsModule();
    float *NoteShared = h.Signal("note_out"), *TriggerShared = h.Signal("trigger_out");
    lilv_instance_connect_port(h.Instance, 16, TriggerShared);  // note in on trigger out's buffer
    lilv_instance_connect_port(h.Instance, 17, NoteShared);     // trigger in on note out's buffer
    ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
    Reference r(Text);
    const int Block = 700;
    std::vector<float> NoteIn(Block), TriggerIn(Block), Note(Block), Trigger(Block);
    for (long long Start = 0; Start < 48000; Start += Block) {
        FillInputs(TriggerShared, NoteShared, Start, Block, 4801);
        FillInputs(NoteIn.data(), TriggerIn.data(), Start, Block, 4801);
        h.Run(Block);
        r.e.Run(NoteIn.data(), TriggerIn.data(), Note.data(), Trigger.data(), Block);
        for (int i = 0; i < Block; ++i) {
            ASSERT_EQ(NoteShared[i], Note[i]) << Start + i;
            ASSERT_EQ(TriggerShared[i], Trigger[i]) << Start + i;
        }
    }
}

TEST(LV2Plugin, MidiOutEqualsTheHostsMidiExport) {
    const std::string Text = GrownText(7, 4, 0.003f);
    const std::string Patch = HostProcess::Scratch("midi.patch"), Mid = HostProcess::Scratch("midi.mid");
    std::ofstream(Patch) << HostFixtures::Patch({Text});
    const HostProcess p =
        HostProcess::Run(HostProcess::Host(), {"play", "--patch", Patch, "--seconds", "4", "--rate", "48000", "--block",
                                               "256", "--quiet", "--midi", Mid, "--ppq", "24000", "--bpm", "120"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    std::vector<MidiMessage> Expected = ReadMidiFile(Mid);

    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
    std::vector<MidiMessage> Got;
    const long long Total = 4 * 48000;
    for (long long Start = 0; Start < Total; Start += 256) {
        h.Run(256);
        for (const MidiMessage &m : Absolute(h.MidiOut, Start)) Got.push_back(m);
    }
    // The export ends a note still sounding at the end of the file; the plug-in plays on.
    if (!Expected.empty() && Expected.back().Frame == Total && (Expected.back().Bytes[0] & 0xF0) == 0x80)
        Expected.pop_back();
    ASSERT_GT(Expected.size(), 20u);
    EXPECT_EQ(Got, Expected);
}

TEST(LV2Plugin, MidiNoteOnRestartsThePatternOnTheKeysNote) {
    // "!" takes the incoming note, "O" plays it; a step on every sample.
    const std::string Text = HostFixtures::GremmelText("!O", "0");
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, Rate);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
        if (std::string(Uri) == GREMMEL_URI_CV) {
            // A frequency on "note in" that a CV restart would take instead: the key wins.
            for (int i = 0; i < 64; ++i) h.Signal("note_in")[i] = TavrinPlugin::EncodePitch(1000.0f);
        }
        h.Run(64);
        h.AddMidi(10, {0x90, 61, 90});
        h.Run(64);
        ASSERT_FALSE(h.MidiOut.empty());
        // The restart plays "!" at frame 10 and "O" at 11, which shows from frame 12 on.
        const MidiMessage &On = h.MidiOut.back();
        EXPECT_EQ(On.Bytes, (std::vector<uint8_t>{0x90, 61, 100}));
        EXPECT_EQ(On.Frame, 12);
    }
}

// The trigger counts as high while "trigger in" is high or a key is held: a restart shows
// as the position going back to 0, and the rests never step by themselves (half a second).
TEST(LV2Plugin, HeldKeyAndTriggerInTogetherMakeOneHighTrigger) {
    const std::string Rests = "1 8 ........1\n0 1 .\n\n";
    const std::string AtFive = "2  0.5 0 5 0 0 1 2 0 0 69 64\n" + Rests + Rests + Rests + Rests;
    auto Position = [](const std::string &Text) {
        std::istringstream In(Text);
        double v, Step, Clock;
        int Pos;
        In >> v >> Step >> Clock >> Pos;
        return Pos;
    };
    LilvHost h(GREMMEL_URI_CV, Rate);
    h.PlayAsModule();
    float *Trigger = h.Signal("trigger_in");
    ASSERT_EQ(h.RestoreText(AtFive), LV2_STATE_SUCCESS);
    h.Run(64);
    EXPECT_EQ(Position(Saved(h)), 5);

    h.AddMidi(3, {0x90, 50, 90});
    h.Run(64);
    EXPECT_EQ(Position(Saved(h)), 0) << "the key restarts";

    ASSERT_EQ(h.RestoreText(AtFive), LV2_STATE_SUCCESS);
    for (int i = 10; i < 64; ++i) Trigger[i] = 1.0f;
    h.Run(64);
    EXPECT_EQ(Position(Saved(h)), 5) << "trigger in rising while the key is held";

    for (int i = 0; i < 10; ++i) Trigger[i] = 1.0f;
    h.AddMidi(0, {0x80, 50, 0});
    h.Run(64);
    EXPECT_EQ(Position(Saved(h)), 5) << "the key let go while trigger in stays high";

    for (int i = 0; i < 10; ++i) Trigger[i] = 0.0f;
    h.Run(64);
    EXPECT_EQ(Position(Saved(h)), 0) << "trigger in falling and rising alone";
}

TEST(LV2Plugin, RequestBringsStatusAndTheFourPatterns) {
    const std::string Text = HostFixtures::GremmelText("O+O-o", "0.05", true);
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
    int Statuses = 0;
    for (int i = 0; i < 6; ++i) {
        h.Run(64);
        for (const LilvHost::Object &o : h.Notify) {
            EXPECT_NE(o.Type, Urid(gremmelURIs::Pattern)) << "no UI asked for the texts yet";
            Statuses += o.Type == Urid(gremmelURIs::Status);
        }
    }
    EXPECT_EQ(Statuses, 1) << "the restore's status, then nothing while nothing changes";

    h.AddObject(0, Urid(gremmelURIs::Request));
    std::vector<LilvHost::Object> Got;
    for (int i = 0; i < 6; ++i) {
        h.Run(64);
        Got.insert(Got.end(), h.Notify.begin(), h.Notify.end());
        EXPECT_LE(h.Notify.size(), 2u) << "one pattern a block, besides the status";
    }
    ASSERT_EQ(Got.size(), 5u);
    EXPECT_EQ(Got[0].Type, Urid(gremmelURIs::Status));
    EXPECT_EQ(Got[0].Numbers[Urid(gremmelURIs::Generations)], 1.0);
    EXPECT_EQ(Got[0].Numbers[Urid(gremmelURIs::Mutation)], 2.0);
    EXPECT_EQ(Got[0].Numbers[Urid(gremmelURIs::NoteCut)], 1.0);
    EXPECT_FLOAT_EQ(Got[0].Numbers[Urid(gremmelURIs::Speed)], 0.9f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Got[1 + i].Type, Urid(gremmelURIs::Pattern));
        EXPECT_EQ(Got[1 + i].Numbers[Urid(gremmelURIs::Index)], i);
        EXPECT_EQ(Got[1 + i].Strings[Urid(gremmelURIs::Text)], "O+O-o");
        EXPECT_EQ(Got[1 + i].Numbers[Urid(gremmelURIs::Size)], 5.0);
    }
}

TEST(LV2Plugin, LongPatternsReachTheUiCutToTheDisplay) {
    const std::string Long(100000, '.');
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText(Long)), LV2_STATE_SUCCESS);
    h.AddObject(0, Urid(gremmelURIs::Request));
    h.Run(64);
    h.Run(64);
    ASSERT_FALSE(h.Notify.empty());
    const LilvHost::Object &p = h.Notify.back();
    ASSERT_EQ(p.Type, Urid(gremmelURIs::Pattern));
    EXPECT_EQ(p.Strings.at(Urid(gremmelURIs::Text)).size(), std::size_t(gremmelURIs::DisplayLimit));
    EXPECT_EQ(p.Numbers.at(Urid(gremmelURIs::Size)), 100000.0);
}

TEST(LV2Plugin, ControlsActOnChangeAndReportThem) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    h.Run(64);
    h.Set("speed", 0.5f);
    h.Set("pattern", 3.0f);
    h.Set("mutation", 40.0f);
    h.Run(64);
    ASSERT_FALSE(h.Notify.empty());
    const LilvHost::Object &s = h.Notify.front();
    ASSERT_EQ(s.Type, Urid(gremmelURIs::Status));
    EXPECT_EQ(s.Numbers.at(Urid(gremmelURIs::Current)), 3.0);
    EXPECT_FLOAT_EQ(s.Numbers.at(Urid(gremmelURIs::Speed)), 0.5f);
    EXPECT_EQ(s.Numbers.at(Urid(gremmelURIs::Mutation)), 40.0);
    const std::vector<std::string> f = Settings(Saved(h));
    EXPECT_EQ(f[1], "0.25") << "StepTime";
    EXPECT_EQ(f[5], "3") << "Current";
    EXPECT_EQ(f[7], "40") << "Mutation";
}

// A session reopened plays as the one saved: save, restore into a new instance whose
// ports hold other values, save again: the same bytes, and the same output from then on.
TEST(LV2Plugin, SaveRestoreSaveGivesTheSameBytesAndOutput) {
    const std::string Text = GrownText(5, 3, 0.004f);
    LilvHost a(GREMMEL_URI_CV, Rate);
    a.PlayAsModule();
    ASSERT_EQ(a.RestoreText(Text), LV2_STATE_SUCCESS);
    for (int i = 0; i < 37; ++i) a.Run(256);
    const std::string First = Saved(a);

    LilvHost b(GREMMEL_URI_CV, Rate);
    b.PlayAsModule();
    b.Set("speed", 0.9f);
    b.Set("note_cut", 1.0f);
    b.Set("push", 1.0f);
    ASSERT_EQ(b.RestoreText(First), LV2_STATE_SUCCESS);
    b.Run(0);
    EXPECT_EQ(Saved(b), First);

    Reference r(First);
    std::vector<float> Note(256), Trigger(256);
    for (int k = 0; k < 200; ++k) {
        b.Run(256);
        r.e.Run(nullptr, nullptr, Note.data(), Trigger.data(), 256);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(b.Signal("note_out")[i], Note[i]) << k << " " << i;
            ASSERT_EQ(b.Signal("trigger_out")[i], Trigger[i]) << k << " " << i;
        }
    }
    b.Settle();
    EXPECT_EQ(b.Get("generations"), 4.0f) << "the held push port did not push";
}

TEST(LV2Plugin, BadStatesLeaveTheInstanceAsItWas) {
    const std::string Good = GrownText(9, 2, 0.01f);
    const std::string Cut = Good.substr(0, Good.size() / 2);
    // Good with field i of its settings line (0 the version) replaced.
    auto With = [&](std::size_t Field, const char *Value) {
        std::vector<std::string> f = Settings(Good);
        f[Field] = Value;
        std::string Text;
        for (std::size_t i = 0; i < f.size(); ++i) Text += (i == 1 ? "  " : i ? " " : "") + f[i];
        return Text + Patterns(Good) + '\0';
    };
    struct Case {
        const char *Name;
        std::string Bytes;
        LV2_URID Type;
        bool Present;
    };
    const LV2_URID String = Urid(LV2_ATOM__String);
    const std::vector<Case> Cases = {
        {"not a string", std::string("\x05\0\0\0", 4), Urid(LV2_ATOM__Int), true},
        {"empty", std::string(1, '\0'), String, true},
        {"version 1", std::string("1 \0", 3), String, true},
        {"cut in half", Cut + '\0', String, true},
        {"garbage", std::string("2  x y z\0", 9), String, true},
        {"pattern 7 selected", With(5, "7"), String, true},
        {"no terminating null", Cut, String, true},
        // Numbers the player takes as they stand: a count Push would overflow or the
        // generations port could not show, outputs beyond what note_out and trigger_out declare.
        {"generations at the top of int", With(6, "2147483647"), String, true},
        {"generations past the limit", With(6, "1048577"), String, true},
        {"generations negative", With(6, "-1"), String, true},
        {"frequency 3e38", With(8, "3e+38"), String, true},
        {"frequency past 13000 Hz", With(8, "13000.1"), String, true},
        {"frequency negative", With(8, "-1"), String, true},
        {"trigger 2", With(9, "2"), String, true},
        {"trigger negative", With(9, "-0.5"), String, true},
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.Name);
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(Good), LV2_STATE_SUCCESS);
        h.Run(100);
        const std::string Before = Saved(h);
        EXPECT_NE(h.Restore(c.Bytes, c.Type, c.Present), LV2_STATE_SUCCESS);
        h.Run(0);
        EXPECT_EQ(Saved(h), Before);
    }
}

TEST(LV2Plugin, PatchNumbersAtTheirLimitsAreTaken) {
    const std::string Pattern = "1 1 01\n0 2 00\n\n";
    for (const char *Settings : {"2  0.5 0 0 0 0 1048576 2 13000 1 64 64\n", "2  0.5 0 0 0 0 0 2 0 0 64 64\n"}) {
        SCOPED_TRACE(Settings);
        const std::string Text = Settings + Pattern + Pattern + Pattern + Pattern;
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
        h.Run(0);
        EXPECT_EQ(Saved(h), Text);
    }
}

// A restore while active goes through run(): the patterns change at a block boundary, and
// the note that was sounding is ended first.
TEST(LV2Plugin, RestoreWhileActiveEndsTheSoundingNote) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O", "0")), LV2_STATE_SUCCESS);
    h.Run(64);
    ASSERT_EQ(h.MidiOut.size(), 1u);
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText(".", "0")), LV2_STATE_SUCCESS);
    h.Run(64);
    ASSERT_GE(h.MidiOut.size(), 2u);
    EXPECT_EQ(h.MidiOut[0].Bytes, (std::vector<uint8_t>{0x80, 69, 64}));
    EXPECT_EQ(h.MidiOut[1].Bytes, (std::vector<uint8_t>{0xB0, 123, 0}));
}

TEST(LV2Plugin, DeactivateEndsTheSoundingNote) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O", "0")), LV2_STATE_SUCCESS);
    h.Run(64);
    h.Deactivate();
    h.Activate();
    h.Run(64);
    ASSERT_EQ(h.MidiOut.size(), 3u);
    EXPECT_EQ(h.MidiOut[0].Bytes, (std::vector<uint8_t>{0x80, 69, 64}));
    EXPECT_EQ(h.MidiOut[1].Bytes, (std::vector<uint8_t>{0xB0, 123, 0}));
    EXPECT_EQ(h.MidiOut[2].Bytes, (std::vector<uint8_t>{0x90, 69, 100})) << "the trigger is still high";
}

// The same commands give the same patterns whether a worker runs them later or run() does
// at once; undo and redo walk the worker's history.
TEST(LV2Plugin, QueuedAndSynchronousWorkerGiveTheSamePatterns) {
    std::string Texts[2];
    LilvHost::StateMap Start;
    for (int k = 0; k < 2; ++k) {
        LilvHost h(GREMMEL_URI_MIDI, Rate, k == 0 ? LilvHost::WorkerKind::Queued : LilvHost::WorkerKind::None);
        // Both start from the first one's state, its generator included.
        if (k == 0)
            ASSERT_EQ(h.SaveAll(Start), LV2_STATE_SUCCESS);
        else
            ASSERT_EQ(h.RestoreAll(Start), LV2_STATE_SUCCESS);
        h.Run(64);
        std::vector<std::string> Steps;
        for (const char *c : {"clear", "push", "push", "breed", "undo", "push", "undo", "redo", "push"}) {
            Press(h, c);
            ASSERT_TRUE(h.Settle());
            Steps.push_back(Patterns(Saved(h)));
        }
        EXPECT_EQ(h.Get("generations"), 5.0f);
        EXPECT_EQ(Steps[4], Steps[2]) << "undo after breed";
        EXPECT_EQ(Steps[7], Steps[5]) << "redo after undo";
        Texts[k] = Steps.back();
    }
    EXPECT_EQ(Texts[0], Texts[1]);
}

TEST(LV2Plugin, CommandsPressedWhileOneRunsQueueUp) {
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.Run(64);
    const float Before = h.Get("generations");
    Press(h, "clear");
    Press(h, "push");
    Press(h, "push");
    EXPECT_EQ(h.Get("generations"), Before) << "nothing ran yet";
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("generations"), 3.0f);
}

TEST(LV2Plugin, PushBeyond64MiSymbolsIsRefused) {
    // Rule 0 -> "00" on 2^25 + 1 zeros: one more step would make 2^26 + 2 symbols.
    const std::string Zeros((std::size_t(1) << 25) + 1, '0');
    const std::string Settings = "2  0.5 0 0 0 0 3 2 0 0 64 64\n";
    const std::string Pattern = "1 " + std::to_string(Zeros.size()) + " " + Zeros + "1\n0 2 00\n\n";
    const std::string Small = "1 1 01\n0 2 00\n\n";
    LilvHost h(GREMMEL_URI_MIDI, Rate);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(Settings + Small + Pattern + Small + Small), LV2_STATE_SUCCESS);
    h.Run(64);
    h.Set("pattern", 1.0f);
    h.Run(64);
    EXPECT_EQ(h.Get("length"), float(Zeros.size()));
    const std::string Before = Patterns(Saved(h));
    Press(h, "push");
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.Get("length"), float(Zeros.size()));
    EXPECT_EQ(h.Get("generations"), 3.0f);
    EXPECT_TRUE(Patterns(Saved(h)) == Before);
}
