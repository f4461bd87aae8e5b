// What every export leaves behind: the finished file in place, or nothing at all.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "export/MidiExport.h"
#include "export/PianoRoll.h"
#include "export/RawWav.h"
#include "export/WavRender.h"
#include "host/OutputFile.h"
#include "support/ExportSignal.h"
#include "support/FileText.h"

namespace {

// One export format, reduced to what the tests need, so that each test can run the same steps over
// all the formats.
struct Kind {
    const char *Name;
    std::function<std::unique_ptr<BlockSink>(const std::string &)> Make;
    std::function<bool(BlockSink &, std::string &)> Ready;
};

// The cast is unchecked, so a row in Kinds must use the same T here as the sink its Make creates;
// a mismatch would be undefined behaviour.
template <class T>
bool ReadyOf(BlockSink &s, std::string &Error) {
    return static_cast<T &>(s).Ready(Error);
}

const std::vector<Kind> &Kinds() {
    static const std::vector<Kind> All = {
        {"wav", [](const std::string &p) { return std::make_unique<WavRender>(p, 44100); }, ReadyOf<WavRender>},
        {"raw", [](const std::string &p) { return std::make_unique<RawWav>(p, 44100); }, ReadyOf<RawWav>},
        {"midi", [](const std::string &p) { return std::make_unique<MidiExport>(p, 44100); }, ReadyOf<MidiExport>},
        {"png",
         [](const std::string &p) {
             return std::make_unique<PianoRoll>(p, 44100, PianoRollOptions{200, 120});
         },
         ReadyOf<PianoRoll>},
    };
    return All;
}

const SynthSignal &Busy() {
    static const SynthSignal s = MakeSignal(5000, {{100, 2000, 440.0}, {3000, 4000, 880.0}});
    return s;
}

TEST(ExportFilesTest, TheTargetAppearsOnlyWhenFinished) {
    for (const Kind &k : Kinds()) {
        ScratchDir Dir;
        const std::string Path = Dir / "out";
        // The unnamed stream is destroyed at the end of the statement, so "old" is on disk before
        // the sink is created.
        std::ofstream(Path) << "old";
        auto Sink = k.Make(Path);
        Feed(*Sink, Busy(), 512);
        EXPECT_EQ(FileText(Path), "old") << k.Name;
        EXPECT_EQ(Dir.Entries().size(), 2u) << k.Name << ": the temporary sits beside the target";
        std::string Error;
        ASSERT_TRUE(Sink->Finish(Error)) << k.Name << ": " << Error;
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"out"}) << k.Name;
        EXPECT_NE(FileText(Path), "old") << k.Name;
        struct stat st;
        ASSERT_EQ(stat(Path.c_str(), &st), 0);
        // umask can only be read by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 the finished file must have mode 0644.
        mode_t Mask = umask(0);
        umask(Mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~Mask) << k.Name << ": usual permissions, not the temporary's";
        EXPECT_FALSE(Sink->Finish(Error)) << k.Name << ": a second Finish has nothing to put in place";
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"out"}) << k.Name;
    }
}

TEST(ExportFilesTest, AnAbandonedExportLeavesNothing) {
    for (const Kind &k : Kinds()) {
        ScratchDir Dir;
        {
            // The sink is destroyed at the closing brace without a Finish, and by then its
            // temporary must be gone.
            auto Sink = k.Make(Dir / "out");
            Feed(*Sink, Busy(), 512);
        }
        EXPECT_TRUE(Dir.Entries().empty()) << k.Name;
    }
}

TEST(ExportFilesTest, UnwritablePlacesFailWithOneLine) {
    for (const Kind &k : Kinds()) {
        ScratchDir Dir;
        std::string Error;
        // Creating a sink on an impossible path does not throw. The failure shows in Ready, and
        // the sink must still accept blocks and then refuse to finish.
        auto Missing = k.Make(Dir / "no/such/dir/out");
        EXPECT_FALSE(k.Ready(*Missing, Error)) << k.Name;
        EXPECT_EQ(Error, "cannot write '" + Dir / "no/such/dir/out" + "': No such file or directory") << k.Name;
        Feed(*Missing, Busy(), 512);
        EXPECT_FALSE(Missing->Finish(Error)) << k.Name;

        // A directory in the way is only found at the rename; the temporary goes.
        mkdir((Dir / "taken").c_str(), 0755);
        // Ready succeeds because the temporary has its own name beside the target, so the
        // directory called "taken" is not yet in its way.
        auto Blocked = k.Make(Dir / "taken");
        ASSERT_TRUE(k.Ready(*Blocked, Error)) << k.Name << ": " << Error;
        Feed(*Blocked, Busy(), 512);
        EXPECT_FALSE(Blocked->Finish(Error)) << k.Name;
        EXPECT_EQ(Error, "cannot write '" + Dir / "taken" + "': Is a directory") << k.Name;
        EXPECT_EQ(Error.find('\n'), std::string::npos);
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"taken"}) << k.Name;
    }
}

TEST(ExportFilesTest, ReadOnlyDirectoryIsRefused) {
    // Root bypasses the permission bits, so the refusal could not be provoked.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    ScratchDir Dir;
    // Creating a file needs write permission on its directory, which 0555 takes away.
    chmod(Dir.Path.c_str(), 0555);
    OutputFile f(Dir / "out");
    std::string Error;
    EXPECT_FALSE(f.Ready(Error));
    EXPECT_EQ(Error, "cannot write '" + Dir / "out" + "': Permission denied");
}

TEST(ExportFilesTest, AFailureNotedOnTheWayRemovesTheTemporary) {
    ScratchDir Dir;
    OutputFile f(Dir / "out");
    // Puts some output in the temporary, so the test covers removing a file that is partly
    // written.
    fputs("half", f.Stream());
    f.Fail("disk on fire");
    // The first reason is the one kept: Commit must report "disk on fire" even though another
    // failure followed.
    f.Fail("second reason");
    std::string Error;
    EXPECT_FALSE(f.Commit(Error));
    EXPECT_EQ(Error, "disk on fire");
    EXPECT_TRUE(Dir.Entries().empty());
}

}  // namespace
