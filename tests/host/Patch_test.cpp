// The host's patch file: module texts delimited by byte counts, wires, and the errors a
// damaged file gives; then save and load across processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "host/HostError.h"
#include "host/PatchFile.h"
#include "host/Rack.h"
#include "module/gremmel.h"
#include "support/ExportSignal.h"
#include "support/FileText.h"
#include "support/HostFixtures.h"
#include "support/HostProcess.h"
#include "support/StubModule.h"

namespace {

// A module whose text is whatever it was given, byte for byte, read back to the end.
class TextModule : public StubModule {
public:
    TextModule() {
        Info.NumInputs = 2;
        Info.NumOutputs = 2;
    }
    void StreamOut(std::ostream &s) override { s << Text; }
    // The iterators skip no white space and stop only at the end of the stream. The patch reader
    // must therefore hand over a stream that ends at the module's byte count; given the whole
    // file, this module would swallow the modules and wires behind it.
    void StreamIn(std::istream &s) override {
        Text.assign(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
    }
    std::string Text;
};

// Must differ from 100, the other type the factory knows, and from 7, which a damaged patch below
// uses as a type that does not exist.
constexpr int TextType = 5;

Rack::Factory Factory() {
    return [](int Type) -> TavrinPlugin * {
        if (Type == 100) return new gremmel();
        if (Type == TextType) return new TextModule();
        throw HostError("no module type " + std::to_string(Type));
    };
}

TEST(Patch, ModuleTextsOfAnyContentComeBackWhole) {
    // These would mislead a reader that looks for keywords or line ends: one text spells out the
    // end of a patch, another looks like a module header. The third needs its length of 5 given,
    // because a plain C string would stop at the zero byte after the a.
    const std::string Texts[] = {"", "end\nwires 0\nend\n", std::string("a\0b\n\n", 5), "module 1 100 999999\n",
                                 std::string(70000, 'x') + "\n"};
    Rack R(64, 44100, Factory());
    for (const std::string &t : Texts) static_cast<TextModule &>(R.Plugin(R.Add(TextType))).Text = t;
    // The arguments are source module, output, target module and input, as the pointer checks
    // below show. The second wire runs from module 3 back to module 2.
    R.Connect(0, 1, 4, 0);
    R.Connect(3, 0, 2, 1);
    std::stringstream File;
    PatchFile::Write(R, File);

    Rack Back(64, 44100, Factory());
    PatchFile::Read(Back, File, "round.patch");
    ASSERT_EQ(Back.Size(), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(static_cast<TextModule &>(Back.Plugin(i)).Text, Texts[i]) << i;
    ASSERT_EQ(Back.Wires.size(), 2u);
    Sample *Out = nullptr;
    Back.Plugin(0).GetOutput(1, &Out);
    // A wire shows as a shared buffer: the target's input holds the very address that the source's
    // output gives out.
    EXPECT_EQ(Back.Plugin(4).GetInput(0u), Out);
    Back.Plugin(3).GetOutput(0, &Out);
    EXPECT_EQ(Back.Plugin(2).GetInput(1u), Out);
    // The modules got the rack's host record.
    EXPECT_EQ(Back.Plugin(0).GetHostInfo()->BufferSize, 64);
}

// A rack of one TextModule holding Text.
void HoldText(Rack &R, const std::string &Text) {
    R.Clear();
    static_cast<TextModule &>(R.Plugin(R.Add(TextType))).Text = Text;
}

// Every save replaces the whole file or leaves it as it was, with no temporary left over.
TEST(Patch, ASaveThatCannotWriteLeavesNothingBehind) {
    ScratchDir Dir;
    Rack R(64, 44100, Factory());
    HoldText(R, std::string(100000, 'x'));
    mkdir((Dir / "taken").c_str(), 0755);
    std::ofstream(Dir / "old.patch") << "old";
    const struct {
        std::string Path;
        std::string Error;
        long long FileSizeLimit;  // bytes a file may grow to in this process, 0 for no limit
    } Cases[] = {
        {Dir / "no/such.patch", "cannot write '" + Dir / "no/such.patch" + "': No such file or directory", 0},
        {Dir / "taken", "cannot write '" + Dir / "taken" + "': Is a directory", 0},
        {Dir / "old.patch", "cannot write '" + Dir / "old.patch" + "': File too large", 4096},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Path);
        rlimit Old;
        getrlimit(RLIMIT_FSIZE, &Old);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process. With the
        // signal ignored the write fails with EFBIG instead, the source of the "File too large"
        // message.
        void (*OldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        if (c.FileSizeLimit) {
            // Only the soft limit goes down. The hard limit stays, since a process without
            // privileges could not raise it again afterwards.
            rlimit Low = {rlim_t(c.FileSizeLimit), Old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &Low);
        }
        std::string Error;
        try {
            PatchFile::Save(R, c.Path);
        } catch (const HostError &e) {
            Error = e.what();
        }
        // Put back before the checks, because the limit holds for every file this process writes,
        // those of later tests included.
        setrlimit(RLIMIT_FSIZE, &Old);
        signal(SIGXFSZ, OldHandler);
        EXPECT_EQ(Error, c.Error);
        // These two names are all that may exist: a leftover temporary or a newly made folder "no"
        // would show up here.
        EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"old.patch", "taken"}));
        EXPECT_EQ(FileText(Dir / "old.patch"), "old");
    }
}

// Two saves to one path at the same time: the file ends as one of the two patches whole.
TEST(Patch, SavesAtTheSameTimeNeverMix) {
    ScratchDir Dir;
    Rack A(64, 44100, Factory()), B(64, 44100, Factory());
    HoldText(A, std::string(1 << 20, 'a'));
    HoldText(B, std::string(1 << 20, 'b'));
    std::ostringstream TextA, TextB;
    PatchFile::Write(A, TextA);
    PatchFile::Write(B, TextB);
    // A HostError must be caught inside the thread, since an exception that leaves a thread's
    // function ends the program. Each call gets its own string, so the two threads never write to
    // the same one.
    auto Save = [&Dir](Rack &R, std::string &Error) {
        try {
            PatchFile::Save(R, Dir / "p.patch");
        } catch (const HostError &e) {
            Error = e.what();
        }
    };
    for (int Round = 0; Round < 20; Round++) {
        std::string ErrorA, ErrorB;
        std::thread Other([&] { Save(B, ErrorB); });
        Save(A, ErrorA);
        // The join comes before the first ASSERT, which returns from the test on failure:
        // destroying a thread that is still joinable would end the program. It also makes ErrorB
        // ready to read.
        Other.join();
        ASSERT_EQ(ErrorA + ErrorB, "") << "round " << Round;
        const std::string Got = FileText(Dir / "p.patch");
        ASSERT_TRUE(Got == TextA.str() || Got == TextB.str()) << "round " << Round << ": " << Got.size() << " bytes";
        ASSERT_EQ(Dir.Entries(), std::vector<std::string>{"p.patch"});
    }
}

TEST(Patch, DamagedFilesAreRefusedWithTheLineAtFaultAndTheRackKept) {
    const std::string Good = HostFixtures::GremmelText("O+o");
    const std::string Head = "gremmel-host patch 1\n";
    // A byte count of -1 stands for the true length of the text; a count of 0 or more is written
    // as given, so Module(Good, 100, 10) announces 10 bytes whatever the length of Good. The
    // newline after the text is not counted.
    auto Module = [](const std::string &Text, int Type = 100, long long Bytes = -1) {
        return "module 0 " + std::to_string(Type) + " " + std::to_string(Bytes < 0 ? Text.size() : Bytes) + "\n" +
               Text + "\n";
    };
    // Messages are matched as parts of the error. Where the fault lies behind the start of Good,
    // the line number is left out, as it can depend on how many lines that text has.
    const struct {
        std::string Text;
        const char *Message;
    } Cases[] = {
        {"", "p: line 1: the patch ends where the header should be"},
        {"gremmel-host patch 2\n", "p: line 1: not a gremmel-host patch"},
        {Head + "modules two\n", "p: line 2: the module count 'two' is not a number"},
        {Head + "modules -1\n", "p: line 2: the module count '-1' is not a number"},
        {Head + "modules 99999999999\n", "p: line 2: the module count 99999999999 is too large"},
        {Head + "modules 1\n", "p: line 3: the patch ends where module NUMBER TYPE BYTES should be"},
        {Head + "modules 1\nmodule 1 100 0\n\n", "p: line 3: expected module 0"},
        {Head + "modules 1\nmodule 0 100\n", "p: line 3: expected 'module NUMBER TYPE BYTES'"},
        {Head + "modules 1\nmodule 0 100 5000\n" + Good, "p: line 3: the module text is cut short: 5000 bytes"},
        {Head + "modules 1\n" + Module(Good, 100, 10), "the module text does not end where its byte count says"},
        {Head + "modules 1\n" + Module(Good, 7), "p: line 3: no module type 7"},
        {Head + "modules 1\n" + Module("2  0.5 0 0 0 0"), "p: line 3: module 0 could not read its text"},
        {Head + "modules 1\n" + Module(Good), "the patch ends where wires COUNT should be"},
        {Head + "modules 1\n" + Module(Good) + "wires 1\nwire 0 0 0 2\nend\n", "module 0 has no input 2"},
        {Head + "modules 1\n" + Module(Good) + "wires 1\nwire 1 0 0 0\nend\n", "there is no module 1"},
        {Head + "modules 1\n" + Module(Good) + "wires 2\nwire 0 0 0 1\nwire 0 1 0 1\nend\n",
         "input 1 of module 0 is wired twice"},
        {Head + "modules 1\n" + Module(Good) + "wires 1\nend\n", "expected 'wire FROM OUTPUT TO INPUT'"},
        {Head + "modules 1\n" + Module(Good) + "wires 0\n", "the patch ends where 'end' should be"},
        {Head + "modules 0\nwires 0\nend\nmore\n", "p: line 5: text after 'end'"},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Message);
        Rack R(64, 44100, Factory());
        // The rack holds a module before the read, so a reader that clears or fills the rack
        // before it has checked the whole file is caught below.
        static_cast<TextModule &>(R.Plugin(R.Add(TextType))).Text = "kept";
        std::istringstream In(c.Text);
        try {
            PatchFile::Read(R, In, "p");
            ADD_FAILURE() << "read without complaint";
        } catch (const HostError &e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
        ASSERT_EQ(R.Size(), 1);
        EXPECT_EQ(static_cast<TextModule &>(R.Plugin(0)).Text, "kept");
    }
}

TEST(Patch, GremmelHostReportsAnUnreadablePatchInOneLine) {
    std::string Bad = HostProcess::Scratch("bad.patch");
    std::ofstream(Bad) << "gremmel-host patch 1\nmodules 1\nmodule 0 100 9999\n2  0.5\n";
    const struct {
        std::string Path;
        std::string Message;
    } Cases[] = {{Bad, "gremmel-host: " + Bad + ": line 3: the module text is cut short"},
                 {HostProcess::Scratch("none.patch"),
                  "gremmel-host: cannot open patch " + HostProcess::Scratch("none.patch") + ": No such file"}};
    for (const auto &c : Cases) {
        HostProcess p = HostProcess::Run(HostProcess::Host(), {"play", "--patch", c.Path});
        EXPECT_EQ(p.Status, 1);
        ASSERT_EQ(HostProcess::Lines(p.Err).size(), 1u) << p.Err;
        // rfind with position 0 can match only at the start, so this tests a prefix: the rest of
        // the line, such as the byte count, stays open.
        EXPECT_EQ(p.Err.rfind(c.Message, 0), 0u) << p.Err;
        EXPECT_TRUE(p.Out.empty());
    }
}

TEST(Patch, LoadingAndSavingAgainGivesTheSameFile) {
    std::string First = HostProcess::Scratch("chain1.patch"), Second = HostProcess::Scratch("chain2.patch");
    // Three modules in a chain have two links of two wires each, output 0 to input 0 and output 1
    // to input 1: the four wires expected below.
    HostProcess Made = HostProcess::Run(HostProcess::Host(), {"play", "--seed", "11", "--instances", "3", "--chain",
                                                              "--seconds", "0.5", "--save", First});
    ASSERT_EQ(Made.Status, 0) << Made.Err;
    // With zero seconds nothing plays between load and save, so the module states must come out as
    // they went in.
    HostProcess Again =
        HostProcess::Run(HostProcess::Host(), {"play", "--patch", First, "--seconds", "0", "--save", Second});
    ASSERT_EQ(Again.Status, 0) << Again.Err;
    std::string Text = FileText(First);
    EXPECT_NE(Text.find("modules 3\n"), std::string::npos);
    EXPECT_NE(Text.find("wires 4\nwire 0 0 1 0\nwire 0 1 1 1\nwire 1 0 2 0\nwire 1 1 2 1\nend\n"), std::string::npos);
    EXPECT_EQ(FileText(Second), Text);
}

// Events after the save point of one run must be those the saved patch plays in a new
// process, shifted by the time played before the save.
TEST(Patch, ASavedPatchPlaysOnInANewProcessWithTheSameEvents) {
    std::string Saved = HostProcess::Scratch("resume.patch");
    // The first second is played with --quiet, and the loop below takes every line of First.Out as
    // an event after the save.
    HostProcess First = HostProcess::Run(HostProcess::Shape(), {"seed 3, clear, push 3, step 0.03, play 1 s --quiet,"
                                                                "save",
                                                                Saved, ", play 2 s"});
    ASSERT_EQ(First.Status, 0) << First.Err;
    HostProcess Second = HostProcess::Run(HostProcess::Host(), {"play", "--patch", Saved, "--seconds", "2"});
    ASSERT_EQ(Second.Status, 0) << Second.Err;

    // Playing goes in blocks of 256 samples: 44100 / 256 is 172.3, rounded up to 173 blocks or
    // 44288 samples.
    const long long Before = 173 * 256;  // one second in whole blocks
    std::vector<std::string> Want;
    for (const std::string &l : HostProcess::Lines(First.Out)) {
        std::istringstream s(l);
        double t;
        std::string Rest;
        s >> t;
        std::getline(s, Rest);
        char Buf[32];
        // The printed time goes back to a whole sample before the shift, so the rounding to six
        // decimals does not carry over. 1.004263 s gives sample 44288, which minus Before is 0 and
        // prints as 0.000000. Rest still starts with the blank that followed the time.
        std::snprintf(Buf, sizeof Buf, "%.6f", static_cast<double>(std::llround(t * 44100) - Before) / 44100);
        Want.push_back(Buf + Rest);
    }
    // Both plays start watching afresh, so a note sounding at the save shows in both as
    // starting at the first sample.
    std::vector<std::string> Got = HostProcess::Lines(Second.Out);
    // Two empty lists would compare equal, so too few events must fail first.
    ASSERT_GE(Want.size(), 10u) << "the seeded patterns should play notes";
    EXPECT_EQ(Got, Want);
}

}  // namespace
