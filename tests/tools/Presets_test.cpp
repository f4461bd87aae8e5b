// The committed presets are what gremmel-presets makes: a new run writes every file of
// lv2/bundle/presets byte for byte, and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/FileText.h"
#include "support/HostProcess.h"

namespace fs = std::filesystem;

namespace {

// Bare names without their folder, so that two directories can be compared as sets whatever order
// the iterator yields.
std::set<std::string> Names(const fs::path &Dir) {
    std::set<std::string> n;
    for (const fs::directory_entry &e : fs::directory_iterator(Dir)) n.insert(e.path().filename().string());
    return n;
}

}  // namespace

TEST(Presets, ANewRunMakesTheCommittedFilesByteForByte) {
    const std::string Out = HostProcess::Scratch("presets");
    const HostProcess p = HostProcess::Run(std::string(GREMMEL_BINARY_DIR) + "/gremmel-presets", {Out});
    // Stops here on failure, as the comparisons below need the tool's output.
    ASSERT_EQ(p.Status, 0) << p.Err;
    const fs::path Made = fs::path(Out) / "presets", Committed = fs::path(GREMMEL_SOURCE_DIR) / "lv2" / "bundle" / "presets";
    const std::set<std::string> Files = Names(Committed);
    // Comparing whole sets catches both a missing preset and an extra one.
    EXPECT_EQ(Names(Made), Files) << "run scripts/make-presets.sh";
    // Keeps the test from passing on an empty or thinned-out committed folder, where the loop
    // would have little to compare.
    EXPECT_GE(Files.size(), 17u);
    for (const std::string &f : Files) {
        // The set comparison has already reported a missing file.
        if (!fs::exists(Made / f)) continue;
        // A plain == inside EXPECT_TRUE keeps whole file contents out of the failure message,
        // which EXPECT_EQ would print.
        EXPECT_TRUE(FileText((Made / f).string()) == FileText((Committed / f).string()))
            << f << " differs from a new run: run scripts/make-presets.sh";
    }
}
