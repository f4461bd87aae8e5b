// gremmel-host as people and scripts use it: the built program, run as a child process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "support/HostFixtures.h"
#include "support/HostProcess.h"
#include "support/SoundFile.h"
#include "support/TextPattern.h"

namespace {

// One line that play prints, in column order: TIME MODULE on|off FREQUENCY NOTE.
struct Event {
    double Time;
    int Module;
    std::string Kind;
    double Frequency;
    std::string Note;
};

// Splits each line at white space, so "0.050000 0 on 440.000 A4" becomes time 0.05, module 0, kind
// "on", 440 Hz and note "A4".
std::vector<Event> Events(const std::string &Out) {
    std::vector<Event> e;
    for (const std::string &l : HostProcess::Lines(Out)) {
        std::istringstream s(l);
        Event x;
        s >> x.Time >> x.Module >> x.Kind >> x.Frequency >> x.Note;
        e.push_back(x);
    }
    return e;
}

std::string WritePatch(const std::string &Name, const std::string &Text) {
    std::string Path = HostProcess::Scratch(Name);
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // child process opens the path.
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
}

// Checks the form shared by the program's failures: the given exit status and a single stderr line
// that starts with the program's name and contains Fragment.
void ExpectOneLineError(const HostProcess &p, int Status, const std::string &Fragment) {
    EXPECT_EQ(p.Status, Status) << p.Err;
    std::vector<std::string> Lines = HostProcess::Lines(p.Err);
    // Stops the helper here when the count is wrong, because the checks below index Lines[0]. It
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(Lines.size(), 1u) << p.Err;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(Lines[0].rfind("gremmel-host: ", 0), 0u) << Lines[0];
    EXPECT_NE(Lines[0].find(Fragment), std::string::npos) << Lines[0];
}

TEST(HostCli, BadCommandLinesFailWithOneLineAndStatus2) {
    // Each row breaks one rule of the command line: an unknown word, a missing value, a value out
    // of range or not a number, options that clash, or an option the command does not take.
    // Fragment needs to be only part of the message.
    const struct {
        std::vector<std::string> Args;
        const char *Fragment;
    } Cases[] = {
        {{"frob"}, "unknown command 'frob'"},
        {{"play", "--bogus"}, "unknown option '--bogus'"},
        {{"play", "--seconds"}, "--seconds needs a value"},
        {{"play", "--seconds", "-1"}, "--seconds must lie between"},
        {{"play", "--seconds", "nan"}, "--seconds takes a number"},
        {{"play", "--rate", "0"}, "--rate must lie between"},
        {{"play", "--block", "12x"}, "--block takes a whole number"},
        {{"play", "--png-size", "640"}, "--png-size takes WIDTHxHEIGHT"},
        {{"play", "--instances", "0"}, "--instances must lie between"},
        {{"play", "--patch", "p", "--chain"}, "exclude each other"},
        {{"info", "--seconds", "3"}, "unknown option '--seconds' for info"},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Fragment);
        ExpectOneLineError(HostProcess::Run(HostProcess::Host(), c.Args), 2, c.Fragment);
    }
    // No arguments at all also gives status 2, but the answer is the usage text, so the one-line
    // check is not used.
    HostProcess None = HostProcess::Run(HostProcess::Host(), {});
    EXPECT_EQ(None.Status, 2);
    EXPECT_NE(None.Err.find("usage: gremmel-host"), std::string::npos);
}

TEST(HostCli, HelpDocumentsCommandsOptionsAndTheEventFormat) {
    HostProcess p = HostProcess::Run(HostProcess::Host(), {"--help"});
    EXPECT_EQ(p.Status, 0);
    for (const char *s : {"play", "--lib", "--rate", "--block", "--patch", "--trigger", "--note", "--wav", "--float",
                          "--16bit", "--raw-wav", "--midi", "--ppq", "--bpm", "--png", "--png-size",
                          "TIME MODULE on|off FREQUENCY NOTE", "notes of 0 Hz and outside"})
        EXPECT_NE(p.Out.find(s), std::string::npos) << s;
}

// A real shared library that is not a module: the C math library, wherever the dynamic
// loader finds it on this machine.
std::string MathLibrary() {
    void *Handle = dlopen("libm.so.6", RTLD_NOW);
    link_map *Map = nullptr;
    std::string Path = "libm.so.6 not found";
    // l_name is the path the loader resolved. It is copied before dlclose, which may release the
    // link map. If the lookup fails, the returned text says so and shows up in the test's trace.
    if (Handle && dlinfo(Handle, RTLD_DI_LINKMAP, &Map) == 0 && Map) Path = Map->l_name;
    if (Handle) dlclose(Handle);
    return Path;
}

// Covers a path that does not exist, a file that is no shared library, and a real library without
// the module's factory function. The first two fail in loading and share a message; the third
// loads and fails at the symbol lookup.
TEST(HostCli, LibrariesThatAreNotGremmelAreRefused) {
    std::string Text = WritePatch("not-a-library.so", "just text\n");
    const struct {
        std::string Lib;
        const char *Fragment;
    } Cases[] = {
        {HostProcess::Scratch("missing.so"), "cannot load module library"},
        {Text, "cannot load module library"},
        {MathLibrary(), "has no function CreateInstance"},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Lib);
        ExpectOneLineError(HostProcess::Run(HostProcess::Host(), {"play", "--lib", c.Lib}), 1, c.Fragment);
    }
}

TEST(HostCli, InfoReportsTheModuleThroughTheExportedFunctions) {
    HostProcess p = HostProcess::Run(HostProcess::Host(), {"info"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    // The newline in each fragment pins the end of the value: "type 100\n" does not match a line
    // saying "type 1000".
    for (const char *s : {"type 100\n", "icon 35 36 157 2\n", "name gremmel\n", "window 223x242\n", "input 0 note in\n",
                          "input 1 trigger in\n", "output 0 note out\n", "output 1 trigger out\n"})
        EXPECT_NE(p.Out.find(s), std::string::npos) << s;
}

// "O+o" stepping every 0.05 s from pointer 69: A4 on at 0.05, off at 0.15, then A#4 on at
// 0.25 (the "+" raised the pointer), off at 0.35, and so on.
TEST(HostCli, PlayPrintsEachNoteStartAndEndAsOneStableLine) {
    std::string Path = WritePatch("oplus.patch", HostFixtures::Patch({HostFixtures::GremmelText("O+o")}));
    HostProcess p = HostProcess::Run(HostProcess::Host(), {"play", "--patch", Path, "--seconds", "0.4"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    // Six decimals of time, the module number, on or off, three decimals of frequency, then a note
    // name with its octave, or "-" in its place. Matches takes the whole line, so stray text
    // before or after fails.
    const TextPattern Line(R"(\d+\.\d{6} \d+ (on|off) \d+\.\d{3} ([A-G]#?-?\d+|-))");
    for (const std::string &l : HostProcess::Lines(p.Out)) EXPECT_TRUE(Line.Matches(l)) << l;
    std::vector<Event> e = Events(p.Out);
    // Must stop the test on a wrong count, since the loop below indexes four events.
    ASSERT_EQ(e.size(), 4u) << p.Out;
    const struct {
        double Time;
        const char *Kind;
        double Frequency;
        const char *Note;
    } Want[] = {{0.05, "on", 440.0, "A4"},
                {0.15, "off", 440.0, "A4"},
                {0.25, "on", 466.164, "A#4"},
                {0.35, "off", 466.164, "A#4"}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(e[i].Time, Want[i].Time, 0.001) << i;
        EXPECT_EQ(e[i].Module, 0);
        EXPECT_EQ(e[i].Kind, Want[i].Kind) << i;
        EXPECT_NEAR(e[i].Frequency, Want[i].Frequency, 0.002) << i;
        EXPECT_EQ(e[i].Note, Want[i].Note) << i;
    }
    // The same run with --quiet must print no event lines.
    EXPECT_TRUE(
        HostProcess::Run(HostProcess::Host(), {"play", "--patch", Path, "--seconds", "0.4", "--quiet"}).Out.empty());
}

// "!O" needs both host signals: the first pulse at 0 restarts the pattern and takes the
// 440 Hz note (the table interval just below it, G#4), which "O" plays a step later.
TEST(HostCli, TriggerClockAndNoteReachTheUnwiredInputs) {
    std::string Path = WritePatch("take.patch", HostFixtures::Patch({HostFixtures::GremmelText("!O")}));
    HostProcess p = HostProcess::Run(HostProcess::Host(),
                                     {"play", "--patch", Path, "--seconds", "0.5", "--trigger", "1", "--note", "440"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    std::vector<Event> e = Events(p.Out);
    // Just one event: the note starts at 0.05 and has no end within the half second.
    ASSERT_EQ(e.size(), 1u) << p.Out;
    EXPECT_NEAR(e[0].Time, 0.05, 0.001);
    EXPECT_EQ(e[0].Note, "G#4");
    // One semitone below 440 Hz: 440 / 1.059463 = 415.305.
    EXPECT_NEAR(e[0].Frequency, 415.305, 0.002);

    // Without them "!" falls back to the note the patch stored (64, E4).
    e = Events(HostProcess::Run(HostProcess::Host(), {"play", "--patch", Path, "--seconds", "0.5"}).Out);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Note, "E4");
}

// Runs one patch with four exports at once, then reads the sound files back to check length,
// channels and sample format. The two failing exports at the end must each give one line and
// status 1, not the 2 of a bad command line.
TEST(HostCli, ExportsGetEveryBlockOfTheModulesOutputs) {
    std::string Path = WritePatch("export.patch", HostFixtures::Patch({HostFixtures::GremmelText("O+o")}));
    std::string Raw = HostProcess::Scratch("raw.wav"), Wav = HostProcess::Scratch("voice.wav"),
                Mid = HostProcess::Scratch("notes.mid"), Png = HostProcess::Scratch("roll.png");
    HostProcess p =
        HostProcess::Run(HostProcess::Host(), {"play", "--patch", Path, "--seconds", "1", "--rate", "22050", "--quiet",
                                               "--raw-wav", Raw, "--wav", Wav, "--float", "--midi", Mid, "--png", Png});
    ASSERT_EQ(p.Status, 0) << p.Err;
    EXPECT_TRUE(p.Err.empty()) << p.Err;
    // Opening at the end makes tellg the file's size; a file that cannot be opened gives -1 and
    // fails too.
    for (const std::string &f : {Wav, Mid, Png}) EXPECT_GT(std::ifstream(f, std::ios::ate).tellg(), 0) << f;

    const SoundFile Both(Raw);
    ASSERT_TRUE(Both.Opened) << Both.Error;
    EXPECT_EQ(Both.Info.samplerate, 22050);
    EXPECT_EQ(Both.Info.channels, 2);
    // 22050 / 256 is 86.13, so 87 blocks are written: 22272 frames, slightly more than a second.
    EXPECT_EQ(Both.Info.frames, 87 * 256);  // one second rounded up to whole blocks
    ASSERT_EQ(Both.Samples.size(), 87u * 256u * 2u);
    // The trigger channel is high from the first step (0.05 s) to the "o" (0.15 s).
    EXPECT_EQ(Both.Samples[2 * 1000 + 1], 0.0f);
    // Samples are interleaved, so 2 * frame + 1 is the second channel. At 22050 Hz frame 1000 is
    // 0.045 s, before the step; frame 2205 is 0.1 s, inside the note; frame 3400 is 0.154 s, just
    // after its end.
    EXPECT_EQ(Both.Samples[2 * 2205 + 1], 1.0f);
    EXPECT_EQ(Both.Samples[2 * 3400 + 1], 0.0f);

    const SoundFile Voice(Wav);
    ASSERT_TRUE(Voice.Opened) << Voice.Error;
    EXPECT_EQ(Voice.Info.samplerate, 22050);
    // The submask keeps the sample encoding and drops the container type and byte order, which
    // share the same field.
    EXPECT_EQ(Voice.Info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);

    ExpectOneLineError(HostProcess::Run(HostProcess::Host(), {"play", "--patch", Path, "--seconds", "0.1", "--midi",
                                                              HostProcess::Scratch("no/such/dir/x.mid")}),
                       1, "x.mid");
    ExpectOneLineError(HostProcess::Run(HostProcess::Host(), {"play", "--seconds", "0.1", "--module", "1", "--raw-wav",
                                                              HostProcess::Scratch("r.wav")}),
                       1, "there is no module 1");
}

TEST(HostCli, RunningOutOfMemoryIsOneLineAndStatus1) {
#ifdef GREMMEL_ASAN
    // Skipping returns from the test, so the run below does not happen in such a build.
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
#endif
    // A thousand instances with two 256 KiB outputs each outgrow a 256 MiB address space.
    HostProcess p = HostProcess::Run(
        HostProcess::Host(), {"play", "--block", "65536", "--instances", "1000", "--seconds", "0"}, "", 1LL << 28);
    ExpectOneLineError(p, 1, "out of memory while running 'play'");
}

TEST(HostCli, MakeRunPlaysHeadlessWithoutADisplay) {
    HostProcess p =
        HostProcess::Run("/usr/bin/env", {"-u", "DISPLAY", "bash", std::string(GREMMEL_SOURCE_DIR) + "/scripts/run.sh",
                                          GREMMEL_BINARY_DIR});
    EXPECT_EQ(p.Status, 0) << p.Err;
    // The spaces around "on" match it as a column of an event line, not as part of another word.
    EXPECT_NE(p.Out.find(" on "), std::string::npos) << "no note events:\n" << p.Out;
}

}  // namespace
