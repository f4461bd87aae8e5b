// The plug-ins under a host that gets things wrong: rates and URID maps no host should
// offer, atoms on "midi_in" whose sizes claim more than the sequence holds, output buffers
// too small for a sequence, control values far out of range, a Breed that would grow
// without bound; undo after a load, keys whose note-off never comes, a long run of commands
// for the history, counts past what the output ports declare, and blocks that play more
// notes than midi_out holds. Hostile bytes sit at the very end of readable memory, so a read past them
// faults in every build, not only under AddressSanitizer.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/shared/gremmelURIs.h"
#include "support/AllocationProbe.h"
#include "support/AtomBytes.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"

namespace {

LV2_URID Urid(const char *Uri) { return LilvHost::Map(Uri); }

LV2_URID SequenceType() { return Urid(LV2_ATOM__Sequence); }

// One block with midi_in connected to the given bytes, then the host's own buffer again.
void RunWithInput(LilvHost &h, void *In, int n = 256) {
    lilv_instance_connect_port(h.Instance, gremmelPorts::MidiIn, In);
    h.Run(n);
    lilv_instance_connect_port(h.Instance, gremmelPorts::MidiIn, h.Ports[gremmelPorts::MidiIn].AtomBuffer.data());
}

bool SentPatterns(const LilvHost &h) {
    for (const LilvHost::Object &o : h.Notify)
        if (o.Type == Urid(gremmelURIs::Pattern)) return true;
    return false;
}

struct MapWith {
    LV2_URID_Map Map;
    const char *Refused;  // this URI maps to 0; null: every URI does
};

LV2_URID MapRefusing(LV2_URID_Map_Handle h, const char *Uri) {
    const char *Refused = static_cast<const MapWith *>(h)->Refused;
    return Refused && std::strcmp(Uri, Refused) ? LilvHost::Map(Uri) : 0;
}

LilvInstance *Instantiate(const char *Uri, double Rate, const LV2_URID_Map *Map) {
    const LV2_Feature MapFeature{LV2_URID__map, const_cast<LV2_URID_Map *>(Map)};
    const LV2_Feature *Features[] = {&MapFeature, nullptr};
    return lilv_plugin_instantiate(LilvHost::Plugin(Uri), Rate, Features);
}

}  // namespace

TEST(HostileHost, InstantiateRefusesRatesAndMapsItCannotWorkWith) {
    LV2_URID_Map Good{nullptr, [](LV2_URID_Map_Handle, const char *Uri) { return LilvHost::Map(Uri); }};
    for (const char *Uri : {GREMMEL_URI_CV, GREMMEL_URI_MIDI}) {
        SCOPED_TRACE(Uri);
        for (const double Rate : {HUGE_VAL, -HUGE_VAL, 1e-300, std::nan(""), 5e299, 0.0, -48000.0}) {
            SCOPED_TRACE(Rate);
            LilvInstance *i = Instantiate(Uri, Rate, &Good);
            EXPECT_EQ(i, nullptr);
            if (i) lilv_instance_free(i);
        }
        for (const double Rate : {8000.0, 44100.0, 48000.0, 192000.0}) {
            LilvInstance *i = Instantiate(Uri, Rate, &Good);
            EXPECT_NE(i, nullptr) << Rate;
            if (i) lilv_instance_free(i);
        }
        for (const char *Refused : {static_cast<const char *>(nullptr), LV2_ATOM__Sequence, LV2_MIDI__MidiEvent,
                                    LV2_TIME__Position, gremmelURIs::Patch}) {
            SCOPED_TRACE(Refused ? Refused : "every URI");
            MapWith m{{nullptr, MapRefusing}, Refused};
            m.Map.handle = &m;
            LilvInstance *i = Instantiate(Uri, 48000.0, &m.Map);
            EXPECT_EQ(i, nullptr);
            if (i) lilv_instance_free(i);
        }
    }
}

TEST(HostileHost, AtomsCutByTheSequencesEndAreNotRead) {
    const LV2_URID Object = Urid(LV2_ATOM__Object), Midi = Urid(LV2_MIDI__MidiEvent);
    const LV2_URID Position = Urid(LV2_TIME__Position), Request = Urid(gremmelURIs::Request);
    const LV2_URID Bpm = Urid(LV2_TIME__beatsPerMinute), Double = Urid(LV2_ATOM__Double);
    struct Case {
        const char *Name;
        Bytes Image;
        bool RequestRead;  // the UI's Request in it is taken: patterns go out on notify
    };
    const Case Cases[] = {
        // The whole of a Request: the control case, read as always.
        {"a whole request",
         Bytes().Sequence(SequenceType(), 8 + 16 + 8).Event(0, 8, Object).Put(uint32_t(0)).Put(Request), true},
        {"an event header cut after its time", Bytes().Sequence(SequenceType(), 8 + 8).Put(int64_t(0)), false},
        {"a MIDI body past the end", Bytes().Sequence(SequenceType(), 8 + 16).Event(0, 3, Midi), false},
        {"an object of size 0 last", Bytes().Sequence(SequenceType(), 8 + 16).Event(0, 0, Object), false},
        // The bytes after the end would make it a Request.
        {"an object of size 4 last",
         Bytes().Sequence(SequenceType(), 8 + 16 + 4).Event(0, 4, Object).Put(uint32_t(0)).Put(Request), false},
        {"a property header cut by its object",
         Bytes()
             .Sequence(SequenceType(), 8 + 16 + 16)
             .Event(0, 16, Object)
             .Put(uint32_t(0))
             .Put(Position)
             .Put(Bpm)
             .Put(uint32_t(0)),
         false},
        {"a position's value past its object",
         Bytes()
             .Sequence(SequenceType(), 8 + 16 + 24)
             .Event(0, 24, Object)
             .Put(uint32_t(0))
             .Put(Position)
             .Put(Bpm)
             .Put(uint32_t(0))
             .Atom(8, Double),
         false},
        {"an event claiming 4 GiB", Bytes().Sequence(SequenceType(), 8 + 16).Event(0, 0xFFFFFFF0u, Midi), false},
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.Name);
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
        h.Set("sync", 1.0f);
        h.Run(256);
        Guarded In(c.Image.Data);
        RunWithInput(h, In.Data);
        // Patterns go out one a block from the block after the Request.
        h.Run(256);
        EXPECT_EQ(SentPatterns(h), c.RequestRead);
        // The instance goes on as before.
        h.AddMidi(0, {0x90, 60, 100});
        h.Run(256);
    }
}

TEST(HostileHost, OutputBuffersTooSmallForASequenceAreNotOverrun) {
    // Each block the host hands the output an atom:Chunk of the given size, the buffer
    // ending there (or within its last 8 bytes, which must stay as they were).
    const LV2_URID Chunk = Urid(LV2_ATOM__Chunk), Sequence = Urid(LV2_ATOM__Sequence);
    constexpr uint8_t Untouched = 0xA5;
    for (const uint32_t Port : {gremmelPorts::MidiOut, gremmelPorts::Notify}) {
        for (const uint32_t Capacity : {8u, 12u, 16u, 20u, 24u, 40u, 64u, 100u}) {
            SCOPED_TRACE(::testing::Message() << "port " << Port << ", " << Capacity << " bytes");
            LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
            // Notes every few samples, and a UI asking for everything.
            ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("Oo", "0.0001")), LV2_STATE_SUCCESS);
            h.AddObject(0, Urid(gremmelURIs::Request));
            const std::size_t Span = (Capacity + 7) / 8 * 8;
            Guarded Out(std::vector<uint8_t>(Span, Untouched));
            lilv_instance_connect_port(h.Instance, Port, Out.Data);
            for (int Block = 0; Block < 4; ++Block) {
                auto *Seq = reinterpret_cast<LV2_Atom_Sequence *>(Out.Data);
                Seq->atom = LV2_Atom{Capacity, Chunk};
                h.Run(256);
                for (std::size_t b = Capacity; b < Span; ++b) ASSERT_EQ(Out.Data[b], Untouched);
                ASSERT_EQ(Seq->atom.type, Sequence);
                if (Capacity < sizeof(LV2_Atom_Sequence)) {
                    EXPECT_EQ(Seq->atom.size, 0u);
                    continue;
                }
                ASSERT_GE(Seq->atom.size, sizeof(LV2_Atom_Sequence_Body));
                ASSERT_LE(Seq->atom.size, Capacity - sizeof(LV2_Atom));
                // Every event whole inside the sequence.
                const uint8_t *End = reinterpret_cast<const uint8_t *>(&Seq->body) + Seq->atom.size;
                LV2_ATOM_SEQUENCE_FOREACH (Seq, e) {
                    ASSERT_LE(reinterpret_cast<const uint8_t *>(e + 1), End);
                    ASSERT_LE(reinterpret_cast<const uint8_t *>(e + 1) + e->body.size, End);
                }
            }
        }
    }
}

TEST(HostileHost, DivisionsFarOutOfRangeClampLikeTheOtherControls) {
    // Same MIDI as the nearest division: 1/16T above the range, 1/1 below it.
    struct Case {
        float Value, Like;
    };
    const float Far = 1e30f, Inf = std::numeric_limits<float>::infinity();
    const Case Cases[] = {{Far, 8}, {Inf, 8}, {9.4f, 8}, {-Far, 0}, {-Inf, 0}, {-0.4f, 0}};
    auto Play = [](float Division) {
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
        EXPECT_EQ(h.RestoreText(HostFixtures::GremmelText("Oo")), LV2_STATE_SUCCESS);
        h.Set("sync", 1.0f);
        h.Set("division", Division);
        std::vector<MidiMessage> All;
        for (int Block = 0; Block < 200; ++Block) {
            const double Frame = Block * 1024.0;
            h.AddObject(0, Urid(LV2_TIME__Position),
                        {{Urid(LV2_TIME__frame), Urid(LV2_ATOM__Long), Frame},
                         {Urid(LV2_TIME__speed), Urid(LV2_ATOM__Float), 1},
                         {Urid(LV2_TIME__bar), Urid(LV2_ATOM__Long), std::floor(Frame / 96000.0)},
                         {Urid(LV2_TIME__barBeat), Urid(LV2_ATOM__Double), std::fmod(Frame / 24000.0, 4.0)},
                         {Urid(LV2_TIME__beatUnit), Urid(LV2_ATOM__Int), 4},
                         {Urid(LV2_TIME__beatsPerBar), Urid(LV2_ATOM__Float), 4},
                         {Urid(LV2_TIME__beatsPerMinute), Urid(LV2_ATOM__Float), 120}});
            h.Run(1024);
            for (MidiMessage m : h.MidiOut) {
                m.Frame += Block * 1024;
                All.push_back(m);
            }
        }
        return All;
    };
    const std::vector<MidiMessage> Fastest = Play(8), Slowest = Play(0);
    ASSERT_GT(Fastest.size(), Slowest.size());
    for (const Case &c : Cases) EXPECT_EQ(Play(c.Value), c.Like == 8 ? Fastest : Slowest) << c.Value;
}

TEST(HostileHost, BreedPastThePatternBoundIsRefusedBeforeItGrows) {
    // 64 generations of "0 -> 00" would be 2^64 symbols. Bred with mutation 0, the
    // offspring would be grown to that depth; the command is refused without a large
    // allocation (a failing build meets a refused allocation above 64 MiB).
    const std::string Pattern = "1 1 01\n0 2 00\n\n";
    const std::string Text = "2  0.05 0 -1 0 0 64 0 0 0 69 64\n" + Pattern + Pattern + Pattern + Pattern;
    for (const LilvHost::WorkerKind Kind : {LilvHost::WorkerKind::None, LilvHost::WorkerKind::Queued}) {
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, Kind);
        ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
        h.Set("mutation", 0.0f);
        ASSERT_TRUE(h.Settle());
        std::string Before;
        ASSERT_EQ(h.Save(Before), LV2_STATE_SUCCESS);
        AllocationProbe::FailAbove = std::size_t(64) << 20;
        AllocationProbe::Reset();
        h.Set("breed", 1.0f);
        ASSERT_TRUE(h.Settle());
        const std::size_t Largest = AllocationProbe::Largest;
        AllocationProbe::FailAbove = 0;
        EXPECT_LT(Largest, std::size_t(1) << 20);
        std::string After;
        ASSERT_EQ(h.Save(After), LV2_STATE_SUCCESS);
        // The patterns as they were (the player's state moves on).
        EXPECT_EQ(After.substr(After.find('\n')), Before.substr(Before.find('\n')));
        EXPECT_EQ(h.Get("length"), 1.0f);
        h.Set("breed", 0.0f);
        h.Run(256);
    }
}

TEST(HostileHost, ASyncedPlayerKeepsTheGridAfterABlockOfTwoToTheThirtyOneSamples) {
    // The MIDI plug-in has no signal buffers, so a host may hand it any block length. After
    // a block of 2^31 + 7000 samples at 120 bpm the notes of the pattern ("O" then "o")
    // still start and end on the quarter-note grid of the host's time.
    LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None, 48000);
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("Oo")), LV2_STATE_SUCCESS);
    h.Set("sync", 1.0f);
    h.Set("division", 2.0f);
    auto Position = [&h](int64_t Frame) {
        const double Beat = double(Frame) / 24000.0;
        h.AddObject(0, Urid(LV2_TIME__Position),
                    {{Urid(LV2_TIME__frame), Urid(LV2_ATOM__Long), double(Frame)},
                     {Urid(LV2_TIME__speed), Urid(LV2_ATOM__Float), 1},
                     {Urid(LV2_TIME__bar), Urid(LV2_ATOM__Long), std::floor(Beat / 4.0)},
                     {Urid(LV2_TIME__barBeat), Urid(LV2_ATOM__Double), std::fmod(Beat, 4.0)},
                     {Urid(LV2_TIME__beatsPerBar), Urid(LV2_ATOM__Float), 4},
                     {Urid(LV2_TIME__beatsPerMinute), Urid(LV2_ATOM__Float), 120}});
    };
    Position(0);
    h.Run(256);
    const uint32_t Long = (1u << 31) + 7000;
    // Straight to the plug-in, with an empty midi_in: the test host's blocks are shorter.
    Bytes Empty;
    Empty.Sequence(SequenceType(), 8);
    Guarded In(Empty.Data);
    lilv_instance_connect_port(h.Instance, gremmelPorts::MidiIn, In.Data);
    lilv_instance_run(h.Instance, Long);
    lilv_instance_connect_port(h.Instance, gremmelPorts::MidiIn, h.Ports[gremmelPorts::MidiIn].AtomBuffer.data());
    int64_t Start = 256 + int64_t(Long);
    Position(Start);
    std::vector<int64_t> Off;  // each note event's distance from the grid
    for (int Block = 0; Block < 2; ++Block, Start += 48000) {
        h.Run(48000);
        for (const MidiMessage &m : h.MidiOut) Off.push_back((Start + m.Frame) % 24000);
    }
    // Four grid points: at least two notes' starts and ends.
    ASSERT_GE(Off.size(), 2u);
    EXPECT_EQ(Off, std::vector<int64_t>(Off.size(), 0));
}

// An integer port handed a fraction plays the nearest whole number, halves away from zero
// (not to even): the pattern and the mutation rate as the state then holds them.
TEST(HostileHost, NonWholeValuesOnIntegerPortsRoundHalvesAwayFromZero) {
    const struct Case {
        float Pattern, Mutation;
        int Current, Rate;
    } Cases[] = {{1.5f, 2.5f, 2, 3}, {2.4999f, 10.5f, 2, 11}, {0.5f, 0.49f, 1, 0}, {2.5f, 99.5f, 3, 100}};
    for (const Case &c : Cases) {
        SCOPED_TRACE(testing::Message() << c.Pattern << ", " << c.Mutation);
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
        h.Set("pattern", c.Pattern);
        h.Set("mutation", c.Mutation);
        h.Run(64);
        std::string Text;
        ASSERT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
        std::istringstream In(Text);
        std::string Version, Step, Clock, Position, Cut;
        int Current = -1, Generations = -1, Rate = -1;
        In >> Version >> Step >> Clock >> Position >> Cut >> Current >> Generations >> Rate;
        EXPECT_EQ(Current, c.Current);
        EXPECT_EQ(Rate, c.Rate);
    }
}

namespace {

// The patch text's fields before the patterns: version, step time, clock, position, note
// cut, current, generations...
std::vector<std::string> Fields(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    std::istringstream In(Text.substr(0, Text.find('\n')));
    std::vector<std::string> f;
    for (std::string w; In >> w;) f.push_back(w);
    return f;
}

std::string PatternsOf(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text.substr(Text.find('\n'));
}

// A command pressed through its port, and the worker let run until it is done.
void Press(LilvHost &h, const char *Symbol) {
    h.Set(Symbol, 1.0f);
    h.Run(64);
    h.Set(Symbol, 0.0f);
    ASSERT_TRUE(h.Settle(64));
}

}  // namespace

TEST(HostileHost, ALoadedStateStartsANewHistory) {
    // After a restore, the default state (a restore without the property) and a restore
    // that comes while a command is still with the worker, there is nothing to undo or
    // redo, as in a new instance.
    const std::string Loaded = HostFixtures::GremmelText("O+o-");
    enum Way { New, Restore, Default, CommandOut };
    for (const Way w : {New, Restore, Default, CommandOut}) {
        SCOPED_TRACE(int(w));
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::Queued);
        h.Run(64);
        if (w != New) {
            Press(h, "push");
            Press(h, "push");
        }
        if (w == CommandOut) {
            h.Set("clear", 1.0f);
            h.Run(64);
            h.Set("clear", 0.0f);
        }
        if (w == Default) {
            ASSERT_EQ(h.Restore("", 0, false), LV2_STATE_SUCCESS);
        } else if (w != New) {
            ASSERT_EQ(h.RestoreText(Loaded), LV2_STATE_SUCCESS);
        }
        ASSERT_TRUE(h.Settle(64));
        const std::string Taken = PatternsOf(h);
        Press(h, "undo");
        EXPECT_EQ(PatternsOf(h), Taken) << "undo";
        Press(h, "redo");
        EXPECT_EQ(PatternsOf(h), Taken) << "redo";
        // Commands after it are undone as ever.
        Press(h, "push");
        Press(h, "undo");
        EXPECT_EQ(PatternsOf(h), Taken);
    }
}

TEST(HostileHost, AKeyHeldIsLetGoWhenItsChannelIsLeftAndAtDeactivate) {
    // A key held while its note-off can no longer come (the channel filter moved away, or the
    // host deactivated the plug-in and never sends it) no longer holds the trigger: a rising
    // "trigger in" restarts the pattern again.
    const std::string Rests = "1 8 ........1\n0 1 .\n\n";
    const std::string AtFive = "2  0.5 0 5 0 0 1 2 0 0 69 64\n" + Rests + Rests + Rests + Rests;
    for (const bool Deactivate : {false, true}) {
        SCOPED_TRACE(Deactivate ? "deactivated" : "channel left");
        LilvHost h(GREMMEL_URI_CV, 48000.0);
        h.PlayAsModule();
        float *Trigger = h.Signal("trigger_in");
        h.AddMidi(0, {0x91, 50, 90});  // channel 2, heard while the filter hears all
        h.Run(64);
        if (Deactivate) {
            h.Deactivate();
            h.Activate();
        } else {
            h.Set("midi_in_channel", 1.0f);
        }
        ASSERT_EQ(h.RestoreText(AtFive), LV2_STATE_SUCCESS);
        h.Run(64);
        ASSERT_EQ(Fields(h)[3], "5");
        for (int i = 10; i < 64; ++i) Trigger[i] = 1.0f;
        h.Run(64);
        EXPECT_EQ(Fields(h)[3], "0") << "trigger in rose";
    }
}

TEST(HostileHost, TheHistoryKeepsTheLastThousandCommands) {
    // Each Push of patterns that never grow keeps a small state: the history stops at a
    // thousand of them, not only at its bytes.
    LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None);
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("Oo")), LV2_STATE_SUCCESS);
    h.Run(64);
    for (int i = 0; i < 1010; ++i) Press(h, "push");
    ASSERT_EQ(Fields(h)[6], "1011");
    for (int i = 0; i < 1010; ++i) Press(h, "undo");
    EXPECT_EQ(Fields(h)[6], "11") << "a thousand undone";
    for (int i = 0; i < 1010; ++i) Press(h, "redo");
    EXPECT_EQ(Fields(h)[6], "1011");
}

TEST(HostileHost, OutputsStayWithinTheirDeclaredRanges) {
    // Generations past 100 (a state may hold up to 2^20) and over a million refusals: the
    // ports show their declared maximum, the window's status the true count.
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, 48000.0, LilvHost::WorkerKind::None, 8192, false);
        auto Maximum = [&](const char *Symbol) {
            LilvNode *s = lilv_new_string(LilvHost::World(), Symbol);
            const LilvPort *p = lilv_plugin_get_port_by_symbol(h.Plug, s);
            lilv_node_free(s);
            LilvNode *Max = nullptr;
            lilv_port_get_range(h.Plug, p, nullptr, nullptr, &Max);
            const float m = lilv_node_as_float(Max);
            lilv_node_free(Max);
            return m;
        };
        const std::string Text = HostFixtures::GremmelText("Oo");
        const std::string Many =
            Text.substr(0, Text.find(" 1 2 0 0 69")) + " 1048576" + Text.substr(Text.find(" 2 0 0 69"));
        ASSERT_EQ(h.RestoreText(Many), LV2_STATE_SUCCESS);
        h.AddObject(0, Urid(gremmelURIs::Request));
        h.Run(64);
        EXPECT_EQ(h.Get("generations"), Maximum("generations"));
        bool Told = false;
        for (const LilvHost::Object &o : h.Notify) {
            if (o.Type == Urid(gremmelURIs::Status)) Told = o.Numbers.at(Urid(gremmelURIs::Generations)) == 1048576.0;
        }
        EXPECT_TRUE(Told) << "the window hears the true count";
        const int Refusals = int(Maximum("refused")) + 2;
        for (int i = 0; i < Refusals; ++i) h.Restore("5", Urid(LV2_ATOM__Int));
        h.Run(64);
        EXPECT_EQ(h.Get("refused"), Maximum("refused"));
    }
}

TEST(HostileHost, ANoteIsNeverStartedWhileItSoundsWhateverTheBlock) {
    // Blocks that play more notes than midi_out holds, up to one of 2^32 - 1 samples: a
    // note-on goes out only with its note-off after it, so none stays sounding, to be
    // started again, however many notes are dropped and wherever the buffer fills.
    struct Case {
        uint32_t Block, Room;  // samples, and events midi_out holds
    };
    for (const Case c : {Case{0xFFFFFFFFu, 5}, Case{0xFFFFFFFFu, 6}, Case{48000, 5}, Case{48000, 6}}) {
        SCOPED_TRACE(::testing::Message() << c.Block << " samples, room for " << c.Room);
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::None, 48000);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("Oo")), LV2_STATE_SUCCESS);
        int Sounding[16][128] = {};
        int Started = 0, Again = 0;
        auto Heard = [&](const uint8_t *m) {
            const int Kind = m[0] & 0xF0, Channel = m[0] & 0x0F;
            if (Kind == 0x90 && m[2] > 0) {
                ++Started;
                if (Sounding[Channel][m[1]]++) ++Again;
            } else if (Kind == 0x80 || Kind == 0x90) {
                Sounding[Channel][m[1]] = 0;
            } else if (Kind == 0xB0 && m[1] == 123) {
                for (int &s : Sounding[Channel]) s = 0;
            }
        };
        h.Run(256);
        for (const MidiMessage &m : h.MidiOut) Heard(m.Bytes.data());
        // Straight to the plug-in: the test host's blocks are shorter and its buffers larger.
        Bytes Empty;
        Empty.Sequence(SequenceType(), 8);
        Guarded In(Empty.Data);
        std::vector<uint64_t> Buffer(64);
        auto *Out = reinterpret_cast<LV2_Atom_Sequence *>(Buffer.data());
        // A 3-byte message takes 24 bytes: its event header and the padded body.
        Out->atom = LV2_Atom{uint32_t(sizeof(LV2_Atom_Sequence_Body) + c.Room * 24), Urid(LV2_ATOM__Chunk)};
        lilv_instance_connect_port(h.Instance, gremmelPorts::MidiIn, In.Data);
        lilv_instance_connect_port(h.Instance, gremmelPorts::MidiOut, Out);
        lilv_instance_run(h.Instance, c.Block);
        lilv_instance_connect_port(h.Instance, gremmelPorts::MidiIn, h.Ports[gremmelPorts::MidiIn].AtomBuffer.data());
        lilv_instance_connect_port(h.Instance, gremmelPorts::MidiOut, h.Ports[gremmelPorts::MidiOut].AtomBuffer.data());
        int Sent = 0;
        LV2_ATOM_SEQUENCE_FOREACH (Out, e) {
            Heard(reinterpret_cast<const uint8_t *>(e + 1));
            ++Sent;
        }
        EXPECT_LE(Sent, int(c.Room));
        for (int Block = 0; Block < 8; ++Block) {
            h.Run(4800);
            for (const MidiMessage &m : h.MidiOut) Heard(m.Bytes.data());
        }
        EXPECT_GT(Started, 2);
        EXPECT_EQ(Again, 0) << "of " << Started << " note-ons";
    }
}
