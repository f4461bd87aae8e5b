// Both plug-ins synced to a host transport in our lilv test host: the host sends time
// positions as hosts do (on every change, or in every block with the beat in single
// precision) through a tempo change, a stop and start, a locate and a loop, over ten minutes
// of blocks of random sizes. Every note starts on the grid, nothing sounds while the
// transport stands, the pattern starts again at every jump, switching sync leaves no note
// hanging, with sync off the positions change nothing, and synced run() calls nothing that
// allocates, locks or waits.
#include "support/CallCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;
constexpr int64_t TenMinutes = 600 * 48000;

// Grown random patterns with plenty of notes, the same every run, stepping every StepTime
// seconds without sync (a restored text wins over the speed port).
std::string GrownText(unsigned Seed, int Pushes, float StepTime = 0.5f) {
    srand(Seed);
    gremmelEngine e;
    e.Clear();
    for (int i = 0; i < Pushes; ++i) e.Push();
    e.StepTime = StepTime;
    std::ostringstream Out;
    e.StreamOut(Out);
    return Out.str();
}

LV2_URID Urid(const char *Uri) { return LilvHost::Map(Uri); }

// The host's transport: pieces of steady tempo, each from our frame Start, in 4/4.
struct Piece {
    int64_t Start;
    double Beat;  // the musical position at Start, in beats from bar 0
    double Bpm;
    bool Rolling;
    double HostFrame;  // the host's own frame at Start
    bool Jump;         // a start, locate or loop: the pattern starts again
};

struct Transport {
    std::vector<Piece> Pieces;

    const Piece &At(int64_t f) const {
        size_t i = 0;
        while (i + 1 < Pieces.size() && Pieces[i + 1].Start <= f) ++i;
        return Pieces[i];
    }
    static double BeatAt(const Piece &p, int64_t f) {
        return p.Rolling ? p.Beat + double(f - p.Start) * p.Bpm / (60.0 * Rate) : p.Beat;
    }
    double BeatAt(int64_t f) const { return BeatAt(At(f), f); }
};

// The host's frame of a beat in its tempo map: 120 bpm for 8 bars, then 90 bpm.
double HostFrameOf(double Beat) { return Beat < 32 ? Beat * 24000.0 : 768000.0 + (Beat - 32) * 32000.0; }

Transport Session() {
    Transport t;
    auto Add = [&](int64_t Start, double Beat, bool Rolling, bool Jump) {
        t.Pieces.push_back({Start, Beat, Beat < 32 ? 120.0 : 90.0, Rolling, HostFrameOf(Beat), Jump});
    };
    Add(0, 0, true, true);
    Add(768000, 32, true, false);            // 8 bars at 120, then 90
    Add(2880000, 98, false, false);          // stop at 60 s
    Add(3120000, 98, true, true);            // start again 5 s later
    Add(5760000, 50 * 4 + 1.3, true, true);  // locate, rolling, to bar 50 beat 1.3
    for (int64_t f = 9600000; f < TenMinutes; f += 1024000)
        Add(f, 12 * 4, true, true);  // loop bars 12 to 20 from 200 s
    return t;
}

void SendPosition(LilvHost &h, int64_t Offset, const Piece &p, int64_t Frame, bool SinglePrecision) {
    const double Beat = Transport::BeatAt(p, Frame);
    const double HostFrame = p.Rolling ? p.HostFrame + double(Frame - p.Start) : p.HostFrame;
    double BarBeat = std::fmod(Beat, 4.0);
    if (SinglePrecision) BarBeat = static_cast<float>(BarBeat);
    // Typed as Ardour and jalv send them.
    h.AddObject(Offset, Urid(LV2_TIME__Position),
                {{Urid(LV2_TIME__frame), Urid(LV2_ATOM__Long), std::floor(HostFrame)},
                 {Urid(LV2_TIME__speed), Urid(LV2_ATOM__Float), p.Rolling ? 1.0 : 0.0},
                 {Urid(LV2_TIME__bar), Urid(LV2_ATOM__Long), std::floor(Beat / 4.0)},
                 {Urid(LV2_TIME__barBeat), Urid(LV2_ATOM__Float), BarBeat},
                 {Urid(LV2_TIME__beatUnit), Urid(LV2_ATOM__Int), 4},
                 {Urid(LV2_TIME__beatsPerBar), Urid(LV2_ATOM__Float), 4},
                 {Urid(LV2_TIME__beatsPerMinute), Urid(LV2_ATOM__Float), p.Bpm}});
}

// One block of n frames from Start: a position at each piece that begins in it, and with
// EveryBlock one at its first frame as well.
void RunBlock(LilvHost &h, const Transport &t, int64_t Start, int n, bool EveryBlock, bool SinglePrecision) {
    bool First = true;
    for (const Piece &p : t.Pieces) {
        if (p.Start < Start || p.Start >= Start + n) continue;
        if (First && EveryBlock && p.Start > Start) SendPosition(h, 0, t.At(Start), Start, SinglePrecision);
        First = false;
        SendPosition(h, p.Start - Start, p, p.Start, SinglePrecision);
    }
    if (First && EveryBlock) SendPosition(h, 0, t.At(Start), Start, SinglePrecision);
    h.Run(n);
}

bool IsNoteOn(const MidiMessage &m) { return (m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0; }
bool IsNoteOff(const MidiMessage &m) {
    return (m.Bytes[0] & 0xF0) == 0x80 || ((m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] == 0);
}

// How far frame f lies from the nearest grid point of Spacing beats, in frames.
double OffGrid(const Transport &t, int64_t f, double Spacing) {
    const Piece &p = t.At(f);
    const double x = Transport::BeatAt(p, f) / Spacing;
    return std::fabs(x - std::round(x)) * Spacing * 60.0 * Rate / p.Bpm;
}

}  // namespace

TEST(SyncPlugin, NotesStartOnTheGridAndNothingSoundsWhileStopped) {
    struct Case {
        const char *Uri;
        int Division;
        double Spacing;  // beats
        bool EveryBlock;
    };
    const Case Cases[] = {
        {GREMMEL_URI_MIDI, 4, 0.25, false},
        {GREMMEL_URI_CV, 7, 1.0 / 3.0, true},
    };
    const std::string Text = GrownText(5, 5);
    const Transport t = Session();
    for (const Case &c : Cases) {
        SCOPED_TRACE(::testing::Message() << c.Uri << " division " << c.Division
                                          << (c.EveryBlock ? ", a position every block" : ", positions on changes"));
        const bool Cv = std::string(c.Uri) == GREMMEL_URI_CV;
        LilvHost h(c.Uri, Rate, LilvHost::WorkerKind::Queued, 1024);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
        h.Set("sync", 1.0f);
        h.Set("division", float(c.Division));
        h.Activate();

        std::mt19937 Random(17);
        std::vector<int64_t> NoteOns;
        bool Sounding = false, High = false;
        int64_t Start = 0;
        while (Start < TenMinutes) {
            const int n = static_cast<int>(std::min<int64_t>(1 + Random() % 1024, TenMinutes - Start));
            RunBlock(h, t, Start, n, c.EveryBlock, c.EveryBlock);
            for (const MidiMessage &m : h.MidiOut) {
                const int64_t f = Start + m.Frame;
                if (IsNoteOn(m)) {
                    ASSERT_TRUE(t.At(f).Rolling) << "note-on while stopped at " << f;
                    ASSERT_LE(OffGrid(t, f, c.Spacing), 1.0) << "note-on at " << f;
                    NoteOns.push_back(f);
                    Sounding = true;
                } else if (IsNoteOff(m)) {
                    Sounding = false;
                }
            }
            for (int i = 0; i < n; ++i) {
                const int64_t f = Start + i;
                const Piece &p = t.At(f);
                if (!p.Rolling) {
                    ASSERT_FALSE(Sounding) << "a note sounds while stopped at " << f;
                }
                if (!Cv) continue;
                const float Trigger = h.Signal("trigger_out")[i];
                if (!p.Rolling) {
                    ASSERT_EQ(Trigger, 0.0f) << f;
                }
                if (Trigger >= 0.5f && !High) {
                    ASSERT_LE(OffGrid(t, f, c.Spacing), 1.0) << "trigger rises at " << f;
                }
                High = Trigger >= 0.5f;
            }
            Start += n;
        }

        // Notes in every part of the session, and each pass through the loop plays the same
        // rhythm: the pattern starts again at the loop's first grid point.
        auto Count = [&](int64_t From, int64_t To) {
            int k = 0;
            for (int64_t f : NoteOns) k += f >= From && f < To;
            return k;
        };
        EXPECT_GT(Count(0, 768000), 5);
        EXPECT_GT(Count(768000, 2880000), 5);
        EXPECT_GT(Count(3120000, 5760000), 5);
        std::vector<std::vector<int64_t>> Passes;
        for (const Piece &p : t.Pieces) {
            if (p.Start < 9600000 || p.Start + 1024000 > TenMinutes) continue;
            Passes.emplace_back();
            for (int64_t f : NoteOns)
                if (f >= p.Start && f < p.Start + 1024000) Passes.back().push_back(f - p.Start);
        }
        ASSERT_GT(Passes.size(), 10u);
        EXPECT_GT(Passes[0].size(), 5u);
        for (size_t i = 1; i < Passes.size(); ++i) EXPECT_EQ(Passes[i], Passes[0]) << "loop pass " << i;
    }
}

TEST(SyncPlugin, SwitchingSyncLeavesNoNoteHanging) {
    // Rolling at 120 bpm; sync goes on and off every 0.9 s, and the transport stops and
    // starts every 1.1 s. With sync on and the transport stopped, no note may sound.
    LilvHost h(GREMMEL_URI_MIDI, Rate, LilvHost::WorkerKind::Queued, 1024);
    h.PlayAsModule();
    ASSERT_EQ(h.RestoreText(GrownText(9, 5, 0.02f)), LV2_STATE_SUCCESS);
    h.Set("division", 5.0f);
    h.Activate();
    Transport t;
    for (int64_t f = 0, k = 0; f < 48000 * 30; f += 52800, ++k) {
        const double Beat = f == 0 ? 0.0 : Transport::BeatAt(t.At(f), f);
        t.Pieces.push_back({f, Beat, 120.0, k % 2 == 0, HostFrameOf(Beat), k % 2 == 0});
    }
    std::mt19937 Random(23);
    bool Sync = false, Sounding = false;
    int Ons = 0;
    for (int64_t Start = 0, Next = 0; Start < 48000 * 30;) {
        if (Start >= Next) {
            Sync = !Sync;
            h.Set("sync", Sync ? 1.0f : 0.0f);
            Next += 43200;
        }
        const int n = 1 + static_cast<int>(Random() % 512);
        RunBlock(h, t, Start, n, false, false);
        for (const MidiMessage &m : h.MidiOut) {
            if (IsNoteOn(m)) {
                ASSERT_FALSE(Sounding) << "a note-on before the last one ended";
                Sounding = true;
                ++Ons;
            } else if (IsNoteOff(m)) {
                Sounding = false;
            }
        }
        if (Sync && !t.At(Start + n - 1).Rolling) {
            ASSERT_FALSE(Sounding) << "note hangs at " << Start + n;
        }
        Start += n;
    }
    EXPECT_GT(Ons, 20);
}

TEST(SyncPlugin, WithSyncOffPositionsChangeNothing) {
    // The CV plug-in with and without a host that sends positions: the same samples.
    const std::string Text = GrownText(3, 4, 0.02f);
    LilvHost Plain(GREMMEL_URI_CV, Rate, LilvHost::WorkerKind::Queued, 1024);
    LilvHost Told(GREMMEL_URI_CV, Rate, LilvHost::WorkerKind::Queued, 1024);
    for (LilvHost *h : {&Plain, &Told}) {
        h->PlayAsModule();
        ASSERT_EQ(h->RestoreText(Text), LV2_STATE_SUCCESS);
        h->Set("division", 3.0f);
        h->Activate();
    }
    const Transport t = Session();
    std::mt19937 Random(29);
    int Rises = 0;
    float Last = 0.0f;
    for (int64_t Start = 0; Start < 48000 * 20;) {
        const int n = 1 + static_cast<int>(Random() % 1024);
        Plain.Run(n);
        RunBlock(Told, t, Start, n, true, true);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(Told.Signal("note_out")[i], Plain.Signal("note_out")[i]) << Start + i;
            ASSERT_EQ(Told.Signal("trigger_out")[i], Plain.Signal("trigger_out")[i]) << Start + i;
            Rises += Plain.Signal("trigger_out")[i] > Last;
            Last = Plain.Signal("trigger_out")[i];
        }
        ASSERT_EQ(Told.MidiOut, Plain.MidiOut) << Start;
        Start += n;
    }
    EXPECT_GT(Rises, 20);
}

TEST(SyncPlugin, SyncedRunCallsNothingThatWaits) {
    // 10^5 blocks with a position in each, through stops, jumps, sync and division changes
    // and keys on MIDI in.
    const Transport t = Session();
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, Rate, LilvHost::WorkerKind::Queued, 1024);
        h.PlayAsModule();
        ASSERT_EQ(h.RestoreText(GrownText(5, 5)), LV2_STATE_SUCCESS);
        h.Set("sync", 1.0f);
        h.Activate();
        h.Counting = &CallCounter::InExecute;
        CallCounter::Loop = {};
        long Notes = 0;
        for (int64_t b = 0, Start = 0; b < 100000; ++b, Start += 128) {
            if (b % 3000 == 1000) h.Set("sync", 0.0f);
            if (b % 3000 == 1500) h.Set("sync", 1.0f);
            if (b % 700 == 5) h.Set("division", float(b % 9));
            if (b % 300 == 7) h.AddMidi(b % 64, {0x90, uint8_t(40 + b % 30), 100});
            if (b % 300 == 9) h.AddMidi(0, {0x80, uint8_t(40 + (b - 2) % 30), 0});
            RunBlock(h, t, Start, 128, true, true);
            Notes += static_cast<long>(h.MidiOut.size());
        }
        EXPECT_EQ(CallCounter::Loop.Total(), 0);
        EXPECT_GT(Notes, 50) << "the blocks played notes";
    }
}
