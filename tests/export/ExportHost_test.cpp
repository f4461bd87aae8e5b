// The exports through the real gremmel-host: what it writes agrees with the note events
// it prints and with the raw outputs it saved, and a failed run leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "export/MidiExport.h"
#include "host/NoteDetector.h"
#include "support/ExportSignal.h"
#include "support/FileText.h"
#include "support/HostFixtures.h"
#include "support/HostProcess.h"
#include "support/SoundFile.h"

namespace {

struct NoteEdge {
    uint64_t Tick;
    bool On;
    int Note;
    bool operator==(const NoteEdge &o) const { return Tick == o.Tick && On == o.On && Note == o.Note; }
};

std::ostream &operator<<(std::ostream &s, const NoteEdge &e) {
    return s << e.Tick << (e.On ? " on " : " off ") << e.Note;
}

TEST(ExportHostTest, FilesAgreeWithThePrintedNotesAndTheRawOutputs) {
    ScratchDir Dir;
    const int Rate = 44100, Ppq = 960, Bpm = 90;
    std::ofstream(Dir / "p.patch") << HostFixtures::Patch({HostFixtures::GremmelText("O+o.O++O-o!O--O.o", "0.03")});
    HostProcess p = HostProcess::Run(
        HostProcess::Host(), {"play", "--patch", Dir / "p.patch", "--seconds", "2", "--wav", Dir / "v.wav", "--raw-wav",
                              Dir / "r.wav", "--midi", Dir / "n.mid", "--ppq", std::to_string(Ppq), "--bpm",
                              std::to_string(Bpm), "--png", Dir / "roll.png", "--png-size", "320x160"});
    ASSERT_EQ(p.Status, 0) << p.Err;

    // The printed events, turned into the MIDI file's terms: 0 Hz notes have no MIDI note.
    std::vector<NoteEdge> Printed;
    for (const std::string &Line : HostProcess::Lines(p.Out)) {
        std::istringstream s(Line);
        double Time, Hz;
        int Module;
        std::string Kind;
        s >> Time >> Module >> Kind >> Hz;
        int Note = NoteDetector::NearestNote(Hz);
        if (Note == NoteDetector::None) continue;
        uint64_t Sample = uint64_t(std::llround(Time * Rate));
        Printed.push_back({MidiExport::TickAt(Sample, Ppq, Bpm, Rate), Kind == "on", Note});
    }
    ASSERT_GE(Printed.size(), 8u) << p.Out;

    int Status;
    std::string Csv = RunCommand("midicsv '" + Dir / "n.mid" + "'", Status);
    ASSERT_EQ(Status, 0) << Csv;
    std::vector<NoteEdge> Written;
    std::istringstream Lines(Csv);
    std::string Line;
    while (std::getline(Lines, Line)) {
        int Track, Channel, Note;
        unsigned long long Tick;
        char Kind[32];
        if (std::sscanf(Line.c_str(), "%d, %llu, %31[A-Za-z_], %d, %d", &Track, &Tick, Kind, &Channel, &Note) == 5 &&
            std::string(Kind).rfind("Note_", 0) == 0)
            Written.push_back({Tick, std::string(Kind) == "Note_on_c", Note});
    }
    // The host ends a note still sounding at the end of the run in the file only.
    if (Written.size() == Printed.size() + 1 && !Written.back().On) Written.pop_back();
    EXPECT_EQ(Written, Printed) << Csv << p.Out;

    // The same export run again over the raw outputs the host saved gives the same bytes.
    const SoundFile Raw(Dir / "r.wav");
    ASSERT_TRUE(Raw.Opened) << Raw.Error;
    ASSERT_EQ(Raw.Samples.size(), size_t(Raw.Info.frames) * 2);
    EXPECT_EQ(Raw.Info.frames, 345 * 256);  // two seconds in whole blocks
    SynthSignal s;
    for (sf_count_t i = 0; i < Raw.Info.frames; i++)
        s.Note.push_back(Raw.Samples[2 * i]), s.Trig.push_back(Raw.Samples[2 * i + 1]);
    {
        MidiExport Again(Dir / "again.mid", Rate, {Ppq, Bpm});
        Feed(Again, s, 1000);
        std::string Error;
        ASSERT_TRUE(Again.Finish(Error)) << Error;
    }
    EXPECT_EQ(FileText(Dir / "again.mid"), FileText(Dir / "n.mid"));

    EXPECT_EQ(RunCommand("{ soxi -s '" + Dir / "v.wav" + "' 2>/dev/null; }", Status),
              std::to_string(Raw.Info.frames) + "\n");
    std::string Stat = RunCommand("sox '" + Dir / "v.wav" + "' -n stat", Status);
    size_t At = Stat.find("Maximum amplitude:");
    ASSERT_NE(At, std::string::npos) << Stat;
    EXPECT_GT(std::stod(Stat.substr(At + 18)), 0.4);
    EXPECT_EQ(RunCommand("identify -format '%wx%h' '" + Dir / "roll.png" + "'", Status), "320x160");
}

TEST(ExportHostTest, AFailedRunLeavesNoFiles) {
    ScratchDir Dir;
    std::ofstream(Dir / "p.patch") << HostFixtures::Patch({HostFixtures::GremmelText("O+o")});
    std::ofstream(Dir / "bad.patch") << "not a patch\n";
    const struct {
        std::vector<std::string> Args;
        int Status;
    } Cases[] = {
        // A file that cannot be made, after others that could.
        {{"--patch", Dir / "p.patch", "--wav", Dir / "v.wav", "--png", Dir / "r.png", "--midi", Dir / "no/n.mid"}, 1},
        // A picture too small for its text.
        {{"--patch", Dir / "p.patch", "--wav", Dir / "v.wav", "--png", Dir / "r.png", "--png-size", "20x20"}, 1},
        {{"--patch", Dir / "bad.patch", "--wav", Dir / "v.wav", "--midi", Dir / "n.mid"}, 1},
        {{"--patch", Dir / "p.patch", "--wav", Dir / "v.wav", "--ppq", "0"}, 2},
    };
    for (const auto &c : Cases) {
        std::vector<std::string> Args = {"play", "--seconds", "0.5", "--quiet"};
        Args.insert(Args.end(), c.Args.begin(), c.Args.end());
        HostProcess p = HostProcess::Run(HostProcess::Host(), Args);
        EXPECT_EQ(p.Status, c.Status) << p.Err;
        EXPECT_EQ(HostProcess::Lines(p.Err).size(), 1u) << p.Err;
        EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"bad.patch", "p.patch"})) << p.Err;
    }
}

// A long render draws its bar on a terminal without being asked, and never into a pipe.
TEST(ExportHostTest, LongRenderShowsItsProgressOnATerminalOnly) {
    const std::string Midi = HostProcess::Scratch("long.mid");
    const std::string Play = HostProcess::Host() + " play --seconds 12000 --quiet --midi " + Midi;
    HostProcess OnTerminal = HostProcess::Run("/usr/bin/script", {"-qec", Play, "/dev/null"});
    ASSERT_EQ(OnTerminal.Status, 0) << OnTerminal.Err;
    EXPECT_NE(OnTerminal.Out.find("\rrendering ["), std::string::npos) << OnTerminal.Out;

    HostProcess Piped =
        HostProcess::Run(HostProcess::Host(), {"play", "--seconds", "12000", "--quiet", "--midi", Midi});
    ASSERT_EQ(Piped.Status, 0) << Piped.Err;
    EXPECT_EQ(Piped.Err, "");
}

}  // namespace
