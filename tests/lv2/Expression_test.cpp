// Expression through the plug-ins in our lilv test host: density, accent and spread by the
// notes' ages, the gate's note lengths, swing's odd steps, and loops that start the pattern
// again on whole bars, with the own tempo and synced to a host's transport. A pattern of
// known ages: rule 0 -> "O+o.0" grown g times holds g notes, one of each age 1 to g in
// order, four steps apart; a loop of two bars in sixteenths (32 steps) plays eight of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lsys/Xoshiro256.h"
#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"
#include "support/Rolling.h"

namespace {

constexpr double Rate = 48000.0;
constexpr int Block = 4096;

// Four patterns of the rule 0 -> Body grown Generations times, playing from the first symbol.
std::string Grown(const std::string &Body, int Generations) {
    Xoshiro256 r(1);
    gremmelEngine e(r);
    for (LSys &p : e.Patterns) {
        p.Kill();
        p.AddRule('0', Body);
        p.CurrentString = "0";
        for (int g = 0; g < Generations; ++g) p.Process();
    }
    e.Generations = Generations;
    e.Current = 0;
    e.Position = -1;
    e.NotePointer = e.InNote = 60;
    e.OutFrequency = e.OutTrigger = 0.0f;
    std::ostringstream Out;
    e.StreamOut(Out);
    return Out.str();
}

struct Event {
    int64_t Frame;  // from the instance's first frame
    std::vector<uint8_t> Bytes;
    bool On() const { return (Bytes[0] & 0xF0) == 0x90 && Bytes[2] > 0; }
    bool Off() const { return (Bytes[0] & 0xF0) == 0x80 || ((Bytes[0] & 0xF0) == 0x90 && Bytes[2] == 0); }
    bool operator==(const Event &o) const { return Frame == o.Frame && Bytes == o.Bytes; }
};

// One instance and the frames it has played.
struct Player {
    LilvHost Host;
    int64_t Now = 0;
    // The CV plug-in's "trigger out", every sample played.
    std::vector<float> Trigger;
    explicit Player(const char *Uri = GREMMEL_URI_MIDI)
        : Host(Uri, Rate, LilvHost::WorkerKind::Queued, Block), Cv(std::string(Uri) == GREMMEL_URI_CV) {}
    bool Cv;

    // Plays up to frame Until, in blocks that end there; the events of those blocks.
    std::vector<Event> To(int64_t Until) {
        std::vector<Event> Out;
        while (Now < Until) {
            const int n = static_cast<int>(std::min<int64_t>(Block, Until - Now));
            Host.Run(n);
            Host.RunWorker();
            for (const MidiMessage &m : Host.MidiOut) Out.push_back({Now + m.Frame, m.Bytes});
            if (Cv) Trigger.insert(Trigger.end(), Host.Signal("trigger_out"), Host.Signal("trigger_out") + n);
            Now += n;
        }
        return Out;
    }
    // A command port pressed and let go, and its work done.
    void Press(const char *Symbol) {
        Host.Set(Symbol, 1.0f);
        To(Now + 64);
        Host.Set(Symbol, 0.0f);
        To(Now + 64);
        // Settled in whole blocks played as the others are.
        for (int k = 0; k < 100 && (Host.RunWorker() > 0 || !Host.Jobs.Empty() || !Host.Replies.Empty()); ++k)
            To(Now + 64);
        To(Now + 64);
    }
};

// The events of each loop of Length frames from frame Start, with frames counted from the loop's start.
std::vector<std::vector<Event>> Loops(const std::vector<Event> &Events, int64_t Start, int64_t Length, int Count) {
    std::vector<std::vector<Event>> Out(static_cast<size_t>(Count));
    for (const Event &e : Events) {
        const int64_t k = (e.Frame - Start) / Length;
        if (e.Frame >= Start && k < Count)
            Out[static_cast<size_t>(k)].push_back({e.Frame - Start - k * Length, e.Bytes});
    }
    return Out;
}

// The steps of Period frames at which notes start in a loop.
std::set<int64_t> NoteSteps(const std::vector<Event> &Loop, int64_t Period) {
    std::set<int64_t> s;
    for (const Event &e : Loop)
        if (e.On()) s.insert(e.Frame / Period);
    return s;
}

constexpr int64_t Step120 = 6000;             // a sixteenth at 120 bpm
constexpr int64_t TwoBars120 = 32 * Step120;  // the loop of "2 bars"

}  // namespace

TEST(LV2Expression, DensityKeepsTheOldestNotesTheSameInEveryPassAndAfterARestore) {
    // Grown by eight Pushes in the worker: ages 1 to 8 at steps 0, 4, ... 28 of each loop.
    Player a;
    ASSERT_EQ(a.Host.RestoreText(Grown("O+o.0", 0)), LV2_STATE_SUCCESS);
    a.Host.Set("loop", 2.0f);
    a.To(Block);
    for (int g = 0; g < 8; ++g) a.Press("push");
    ASSERT_EQ(a.Host.Get("generations"), 8.0f);
    for (const int Density : {100, 75, 50, 25}) {
        SCOPED_TRACE(::testing::Message() << "density " << Density);
        a.Host.Set("density", float(Density));
        std::set<int64_t> Expected;
        for (int Age = 1; Age <= 8 * Density / 100; ++Age) Expected.insert(4 * (Age - 1));
        const int64_t Start = (a.Now / TwoBars120 + 1) * TwoBars120;
        a.To(Start);
        const auto Passes = Loops(a.To(Start + 16 * TwoBars120), Start, TwoBars120, 16);
        for (const auto &Pass : Passes) EXPECT_EQ(NoteSteps(Pass, Step120), Expected);

        // Saved and restored into a new instance: its ages derived again from the rules.
        LilvHost::StateMap State;
        ASSERT_EQ(a.Host.SaveAll(State), LV2_STATE_SUCCESS);
        Player b;
        ASSERT_EQ(b.Host.RestoreAll(State), LV2_STATE_SUCCESS);
        b.Host.Set("loop", 2.0f);
        b.Host.Set("density", float(Density));
        const auto Again = Loops(b.To(16 * TwoBars120), 0, TwoBars120, 16);
        for (const auto &Pass : Again) EXPECT_EQ(NoteSteps(Pass, Step120), Expected);
        EXPECT_EQ(Again, Passes);
    }
}

TEST(LV2Expression, AccentAndSpreadGiveEachNoteItsVelocityByAgeInEveryPass) {
    struct Case {
        int Accent, Spread;
    };
    for (const Case c : {Case{80, 0}, Case{80, 20}, Case{0, 40}}) {
        SCOPED_TRACE(::testing::Message() << "accent " << c.Accent << ", spread " << c.Spread);
        Player p;
        ASSERT_EQ(p.Host.RestoreText(Grown("O+o.0", 8)), LV2_STATE_SUCCESS);
        p.Host.Set("loop", 2.0f);
        p.Host.Set("velocity", 40.0f);
        p.Host.Set("accent", float(c.Accent));
        p.Host.Set("spread", float(c.Spread));
        const auto Passes = Loops(p.To(16 * TwoBars120), 0, TwoBars120, 16);
        std::map<int64_t, int> First;
        for (const Event &e : Passes[0])
            if (e.On()) First[e.Frame / Step120] = e.Bytes[2];
        ASSERT_EQ(First.size(), 8u);
        std::set<int> Moves;
        for (const auto &[Step, Velocity] : First) {
            const int Age = static_cast<int>(Step / 4) + 1;
            // The oldest the full accent, the youngest none, in between by age.
            const int ByAge = 40 + static_cast<int>(std::lround(c.Accent * (8 - Age) / 7.0));
            EXPECT_LE(std::abs(Velocity - ByAge), c.Spread) << "age " << Age;
            if (c.Spread == 0) {
                EXPECT_EQ(Velocity, ByAge) << "age " << Age;
            }
            Moves.insert(Velocity - ByAge);
        }
        if (c.Spread > 0) {
            EXPECT_GT(Moves.size(), 3u) << "the notes are moved apart";
        }
        for (const auto &Pass : Passes) EXPECT_EQ(Pass, Passes[0]);
    }
}

TEST(LV2Expression, GateEndsEveryNoteAfterItsShareOfAStep) {
    // Each note of "O+o." lasts two steps of its own; the gate ends it sooner.
    struct Case {
        double Bpm;
        int Gate;
        int64_t Length;
    };
    const Case Cases[] = {
        {120, 0, 12000}, {120, 25, 1500}, {120, 50, 3000}, {120, 100, 6000},
        {90, 0, 16000},  {90, 25, 2000},  {90, 50, 4000},  {90, 100, 8000},
    };
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        for (const Case &c : Cases) {
            SCOPED_TRACE(::testing::Message() << Uri << " at " << c.Bpm << " bpm, gate " << c.Gate);
            Player p(Uri);
            ASSERT_EQ(p.Host.RestoreText(Grown("O+o.0", 8)), LV2_STATE_SUCCESS);
            p.Host.Set("tempo", float(c.Bpm));
            p.Host.Set("gate", float(c.Gate));
            const std::vector<Event> Events = p.To(4 * TwoBars120);
            int Notes = 0;
            for (size_t i = 0; i < Events.size(); ++i) {
                if (!Events[i].On() || i + 1 == Events.size()) continue;
                ASSERT_TRUE(Events[i + 1].Off());
                EXPECT_EQ(Events[i + 1].Bytes[1], Events[i].Bytes[1]);
                EXPECT_EQ(Events[i + 1].Frame - Events[i].Frame, c.Length) << "the note at " << Events[i].Frame;
                ++Notes;
                if (!p.Cv) continue;
                // "trigger out" high for the same samples.
                const auto On = static_cast<size_t>(Events[i].Frame), Off = static_cast<size_t>(Events[i + 1].Frame);
                ASSERT_LT(Off, p.Trigger.size());
                if (On > 0) {
                    EXPECT_EQ(p.Trigger[On - 1], 0.0f);
                }
                EXPECT_EQ(*std::min_element(p.Trigger.begin() + long(On), p.Trigger.begin() + long(Off)), 1.0f);
                EXPECT_EQ(p.Trigger[Off], 0.0f) << "the note at " << On;
            }
            EXPECT_GT(Notes, 20);
        }
    }
}

TEST(LV2Expression, SwingMovesTheOddStepsOfEveryBar) {
    // "O+o." starts a note every fifth step (its four symbols and the step past its end), on
    // odd and even steps alike.
    for (const int Swing : {50, 58, 66}) {
        SCOPED_TRACE(::testing::Message() << "swing " << Swing);
        Player p;
        ASSERT_EQ(p.Host.RestoreText(HostFixtures::GremmelText("O+o.", "0.5")), LV2_STATE_SUCCESS);
        p.Host.Set("swing", float(Swing));
        std::vector<int64_t> Ons, Expected;
        for (const Event &e : p.To(4 * TwoBars120))
            if (e.On()) Ons.push_back(e.Frame);
        for (int64_t n = 0; n * Step120 < 4 * TwoBars120; n += 5)
            Expected.push_back(n % 2 ? (n - 1) * Step120 + 2 * Step120 * Swing / 100 : n * Step120);
        while (!Expected.empty() && Expected.back() >= 4 * TwoBars120) Expected.pop_back();
        EXPECT_EQ(Ons, Expected);
    }
    // At the module's Speed there is no bar to swing.
    std::vector<Event> Played[2];
    for (int k = 0; k < 2; ++k) {
        Player p;
        ASSERT_EQ(p.Host.RestoreText(HostFixtures::GremmelText("O+o.", "0.5")), LV2_STATE_SUCCESS);
        p.Host.Set("pace", 1.0f);
        p.Host.Set("speed", 0.9f);
        p.Host.Set("swing", k ? 75.0f : 50.0f);
        Played[k] = p.To(4 * TwoBars120);
    }
    EXPECT_GT(Played[0].size(), 10u);
    EXPECT_EQ(Played[0], Played[1]);
}

TEST(LV2Expression, LoopsStartThePatternAgainOnWholeBars) {
    // (frame within the loop, note) of every note-on the same in every loop, at 1, 2 and 4
    // bars, two tempos, the own tempo and a host's transport; with sync, density, accent,
    // spread, gate and swing on as well, every byte at every frame.
    struct Case {
        int Loop, Bars;
        double Bpm;
        bool Sync, All;
    };
    std::vector<Case> Cases;
    for (const int Loop : {1, 2, 3})
        for (const double Bpm : {120.0, 90.0})
            for (const bool Sync : {false, true}) Cases.push_back({Loop, 1 << (Loop - 1), Bpm, Sync, false});
    Cases.push_back({1, 1, 120, true, true});
    Cases.push_back({2, 2, 90, false, true});
    // Each round moves the note pointer on, so only a restart plays a loop again; 44 steps
    // long, no whole number of bars.
    const std::string Text = Grown("O+o+O-o0", 6);
    for (const Case &c : Cases) {
        SCOPED_TRACE(::testing::Message() << c.Bars << " bars at " << c.Bpm << (c.Sync ? " bpm, synced" : " bpm")
                                          << (c.All ? ", all on" : ""));
        Player p;
        ASSERT_EQ(p.Host.RestoreText(Text), LV2_STATE_SUCCESS);
        p.Host.Set("loop", float(c.Loop));
        p.Host.Set("tempo", float(c.Bpm));
        if (c.Sync) {
            p.Host.Set("sync", 1.0f);
            Rolling(p.Host, c.Bpm);
        }
        if (c.All) {
            p.Host.Set("density", 50.0f);
            p.Host.Set("accent", 40.0f);
            p.Host.Set("spread", 10.0f);
            p.Host.Set("gate", 50.0f);
            p.Host.Set("swing", 60.0f);
        }
        const auto Length = static_cast<int64_t>(c.Bars * 4 * 60.0 / c.Bpm * Rate);
        const auto Passes = Loops(p.To(8 * Length), 0, Length, 8);
        auto Ons = [](const std::vector<Event> &Pass) {
            std::vector<std::pair<int64_t, int>> v;
            for (const Event &e : Pass)
                if (e.On()) v.push_back({e.Frame, e.Bytes[1]});
            return v;
        };
        EXPECT_GT(Ons(Passes[0]).size(), 2u);
        for (size_t k = 1; k < Passes.size(); ++k) {
            EXPECT_EQ(Ons(Passes[k]), Ons(Passes[0])) << "loop " << k;
            // A note sounding at a loop's end ends there: every byte is the same.
            if (c.All) {
                EXPECT_EQ(Passes[k], Passes[0]) << "loop " << k;
            }
        }
    }
}
