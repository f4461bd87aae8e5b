// The MIDI export, read back by midicsv and played by timidity.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "export/MidiExport.h"
#include "support/ExportSignal.h"

namespace {

// Synthetic note signals go through MidiExport block by block, and the finished file is turned
// back into a list of events that is compared whole, so order, ticks and extra or missing notes
// all count. Finish has to come before ReadBack, which runs midicsv on the file by its path. The
// tick arithmetic is pinned to literal numbers in one test; the others take their expected ticks
// from TickAt and so check which samples the events belong to, not the formula.
struct MidiEvent {
    uint64_t Tick;
    std::string Kind;  // midicsv's record type, such as "Note_on_c"
    int Note;
    bool operator==(const MidiEvent &o) const { return Tick == o.Tick && Kind == o.Kind && Note == o.Note; }
};

// Lets gtest print events readably when two vectors differ; it sits in the event type's own
// namespace so that argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &s, const MidiEvent &e) { return s << e.Tick << " " << e.Kind << " " << e.Note; }

// The note events and the end of the track, as midicsv reports them.
std::vector<MidiEvent> ReadBack(const std::string &Path, std::string &Csv) {
    int Status;
    // Csv is handed back to the caller so that a failed comparison can print the whole dump.
    Csv = RunCommand("midicsv '" + Path + "'", Status);
    EXPECT_EQ(Status, 0) << Csv;
    std::vector<MidiEvent> Events;
    std::istringstream Lines(Csv);
    std::string Line;
    while (std::getline(Lines, Line)) {
        std::istringstream f(Line);
        std::string Track, Tick, Kind, Channel, Note;
        std::getline(f, Track, ',');
        std::getline(f, Tick, ',');
        std::getline(f, Kind, ',');
        // midicsv puts a space after each comma, which would defeat the comparisons below. Tick
        // and Note need no trimming, since stoull and stoi skip leading blanks.
        Kind.erase(0, Kind.find_first_not_of(' '));
        if (Kind == "Note_on_c" || Kind == "Note_off_c") {
            std::getline(f, Channel, ',');
            std::getline(f, Note, ',');
            Events.push_back({std::stoull(Tick), Kind, std::stoi(Note)});
        } else if (Kind == "End_track") {
            // The end of a track has no note, so -1 stands in, as in the expected lists.
            Events.push_back({std::stoull(Tick), Kind, -1});
        }
    }
    return Events;
}

// The expected value is Sample * Ppq * Bpm / (60 * Rate), halves rounded up: 1234 * 480 * 120 /
// 60000 = 1184.64 gives 1185.
TEST(ExportMidiTest, TickIsTheRoundedExactSamplePosition) {
    struct Case {
        uint64_t Sample;
        int Ppq, Bpm, Rate;
        uint64_t Tick;
    } Cases[] = {
        {0, 480, 120, 44100, 0},
        {22050, 480, 120, 44100, 480},  // half a second is one beat at 120
        {1, 1, 30, 1, 1},               // exactly half a tick rounds up
        {1, 1, 29, 1, 0},               // just under half rounds down
        {1, 1, 31, 1, 1},
        {1234, 480, 120, 1000, 1185},                  // 1184.64
        {44100, 96, 123, 44100, 197},                  // 196.8
        {44100LL * 36000, 960, 120, 44100, 69120000},  // ten hours
        // A product far beyond 64 bits still comes out exact.
        {192000LL * 36000, 32767, 60000000, 192000, 32767ULL * 1000000 * 36000},
    };
    for (const Case &c : Cases)
        EXPECT_EQ(MidiExport::TickAt(c.Sample, c.Ppq, c.Bpm, c.Rate), c.Tick)
            << c.Sample << " samples at " << c.Rate << " Hz, ppq " << c.Ppq << ", " << c.Bpm << " bpm";
}

TEST(ExportMidiTest, NotesLandOnTheirTicks) {
    ScratchDir Dir;
    const int Rate = 8000;
    const MidiOptions Options{96, 123};
    // Each entry is first sample, end sample and Hz, the end being where the note-off is expected.
    SynthSignal s = MakeSignal(4000, {
                                         {100, 900, 440.0},
                                         {1000, 1500, 261.626},
                                         {1500, 2000, 329.628},  // a new pitch while the trigger stays high
                                         {2100, 2300, 0.0},      // 0 Hz: no note
                                         {2400, 2600, 440.0},
                                         {2601, 2800, 440.0},     // a one-sample dip restarts the note
                                         {3500, 4000, 12543.85},  // still on at the end
                                     });
    {
        MidiExport Midi(Dir / "out.mid", Rate, Options);
        std::string Error;
        ASSERT_TRUE(Midi.Ready(Error)) << Error;
        // 37 divides none of the edge samples, so no note starts or ends on a block boundary.
        Feed(Midi, s, 37);
        ASSERT_TRUE(Midi.Finish(Error)) << Error;
    }
    auto T = [&](uint64_t Sample) { return MidiExport::TickAt(Sample, Options.Ppq, Options.Bpm, Rate); };
    // A sample is 0.0246 ticks here, so the dip's note-off at 2600 (63.96) and note-on at 2601
    // (63.98) both land on tick 64. Only their order in the list shows that the old note ends
    // before the new one starts.
    std::vector<MidiEvent> Expected = {
        {T(100), "Note_on_c", 69},   {T(900), "Note_off_c", 69},  {T(1000), "Note_on_c", 60},
        {T(1500), "Note_off_c", 60}, {T(1500), "Note_on_c", 64},  {T(2000), "Note_off_c", 64},
        {T(2400), "Note_on_c", 69},  {T(2600), "Note_off_c", 69}, {T(2601), "Note_on_c", 69},
        {T(2800), "Note_off_c", 69}, {T(3500), "Note_on_c", 127}, {T(4000), "Note_off_c", 127},
        {T(4000), "End_track", -1},
    };
    std::string Csv;
    EXPECT_EQ(ReadBack(Dir / "out.mid", Csv), Expected) << Csv;
    // After the record name come format 0, one track and the resolution in ticks per quarter note.
    EXPECT_NE(Csv.find("0, 0, Header, 0, 1, 96"), std::string::npos) << Csv;
    EXPECT_NE(Csv.find("Tempo, 487805"), std::string::npos) << Csv;  // 60000000 / 123, rounded
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"out.mid"});

    // The patch set deps.sh installs, wherever its package put the configuration.
    int Status;
    // The pipeline's status is grep's, so a package without the file fails the assertion below
    // rather than passing an empty path to timidity.
    std::string Config = RunCommand("dpkg-query -L freepats | grep -m1 '/freepats\\.cfg$'", Status);
    while (!Config.empty() && Config.back() == '\n') Config.pop_back();
    ASSERT_EQ(Status, 0) << "the freepats package has no freepats.cfg: " << Config;
    std::string Said =
        RunCommand("timidity -c '" + Config + "' -Ow -o '" + Dir / "out.wav" + "' '" + Dir / "out.mid" + "'", Status);
    EXPECT_EQ(Status, 0) << Said;
    // Matches both "Error" and "error", in case timidity reports a problem and still exits with 0.
    EXPECT_EQ(Said.find("rror"), std::string::npos) << Said;
    RunCommand("test -s '" + Dir / "out.wav" + "'", Status);
    EXPECT_EQ(Status, 0);
}

TEST(ExportMidiTest, AnEmptyRenderIsAValidFile) {
    ScratchDir Dir;
    MidiExport Midi(Dir / "none.mid", 44100);
    // The 0 Hz note must add no event, yet the track still lasts all 1000 samples: 21.77 ticks, so
    // it ends on tick 22.
    Feed(Midi, MakeSignal(1000, {{200, 400, 0.0}}), 256);
    std::string Error, Csv;
    ASSERT_TRUE(Midi.Finish(Error)) << Error;
    EXPECT_EQ(ReadBack(Dir / "none.mid", Csv),
              (std::vector<MidiEvent>{{MidiExport::TickAt(1000, 480, 120, 44100), "End_track", -1}}));
}

TEST(ExportMidiTest, GapsLongerThanOneDeltaKeepTheirLength) {
    // At this resolution a sample is 32767000 ticks, and a delta holds at most 2^28 - 1.
    ScratchDir Dir;
    // The silence from sample 2 to 20 is 18 * 32767000 = 589806000 ticks, more than two full
    // deltas of 268435455. ReadBack passes over any other record used to bridge it, so only the
    // notes' absolute ticks matter.
    const MidiOptions Options{32767, 60000000};
    MidiExport Midi(Dir / "gap.mid", 1000, Options);
    Feed(Midi, MakeSignal(22, {{0, 2, 440.0}, {20, 22, 880.0}}), 5);
    std::string Error, Csv;
    ASSERT_TRUE(Midi.Finish(Error)) << Error;
    auto T = [&](uint64_t Sample) { return MidiExport::TickAt(Sample, Options.Ppq, Options.Bpm, 1000); };
    EXPECT_EQ(ReadBack(Dir / "gap.mid", Csv), (std::vector<MidiEvent>{{0, "Note_on_c", 69},
                                                                      {T(2), "Note_off_c", 69},
                                                                      {T(20), "Note_on_c", 81},
                                                                      {T(22), "Note_off_c", 81},
                                                                      {T(22), "End_track", -1}}))
        << Csv;
}

// The resolution and the upper tempo limit are each tried one past the largest value the gap test
// uses. A tempo of 3 would need 60000000 / 3 = 20000000 microseconds per beat, too many for MIDI's
// 24-bit field.
TEST(ExportMidiTest, BadSettingsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        MidiOptions Options;
        int Rate;
        const char *Says;
    } Cases[] = {
        {{0, 120}, 44100, "bad MIDI resolution 0"}, {{32768, 120}, 44100, "bad MIDI resolution 32768"},
        {{480, 3}, 44100, "bad MIDI tempo 3"},      {{480, 60000001}, 44100, "bad MIDI tempo 60000001"},
        {{480, 120}, 0, "bad sample rate 0"},
    };
    for (const Case &c : Cases) {
        // A new directory for each case, so the emptiness check at the end speaks for that case
        // alone.
        ScratchDir Dir;
        MidiExport Midi(Dir / "x.mid", c.Rate, c.Options);
        std::string Error;
        EXPECT_FALSE(Midi.Ready(Error));
        // Position 0 means the message must begin with this text; more may follow it.
        EXPECT_EQ(Error.find(c.Says), 0u) << Error;
        // Samples fed after a refusal must do no harm: Finish still reports failure and no file
        // appears.
        Feed(Midi, MakeSignal(100, {{10, 20, 440.0}}), 64);
        EXPECT_FALSE(Midi.Finish(Error));
        EXPECT_TRUE(Dir.Entries().empty());
    }
}

}  // namespace
