// The core (buffer, L-system engine, plug-in base) must build and link without the window
// toolkit: no toolkit header may reach its sources, directly or through a project header,
// and its archive must neither define nor need a toolkit symbol.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/TextPattern.h"

namespace fs = std::filesystem;

namespace {

bool IsSource(const fs::path &P) {
    static const std::set<std::string> Extensions = {".h", ".H", ".hpp", ".cpp", ".cc", ".cxx"};
    return Extensions.count(P.extension().string()) > 0;
}

std::vector<fs::path> CoreSources(const fs::path &Root) {
    std::vector<fs::path> Files;
    for (const char *Dir : {"audio", "lsys"}) {
        if (!fs::exists(Root / Dir)) continue;
        for (const auto &E : fs::recursive_directory_iterator(Root / Dir))
            if (E.is_regular_file() && IsSource(E.path())) Files.push_back(E.path());
    }
    for (const auto &E : fs::directory_iterator(Root / "framework"))
        if (E.is_regular_file() && E.path().stem() == "TavrinPlugin" && IsSource(E.path())) Files.push_back(E.path());
    // The module's engine, which the LV2 plug-ins link without any toolkit.
    for (const char *Stem : {"gremmelEngine", "NoteTable"})
        for (const char *Ext : {".h", ".cpp"})
            if (fs::exists(Root / "module" / (std::string(Stem) + Ext)))
                Files.push_back(Root / "module" / (std::string(Stem) + Ext));
    return Files;
}

// Follows quoted includes that name project files (from the root or beside the includer)
// and returns one line per toolkit include found, with the chain that led to it.
class IncludeScan {
public:
    explicit IncludeScan(fs::path Root) : Root(std::move(Root)) {}

    std::vector<std::string> Offences;

    void Visit(const fs::path &File, const std::string &Chain) {
        const fs::path Canonical = fs::weakly_canonical(File);
        if (!Seen.insert(Canonical.string()).second) return;
        static const TextPattern Include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        std::ifstream In(File);
        std::string Line;
        for (int No = 1; std::getline(In, Line); ++No) {
            const std::vector<std::string> M = Include.Search(Line);
            if (M.empty()) continue;
            const std::string Name = M[2];
            const std::string Here = Chain + File.lexically_relative(Root).string() + ":" + std::to_string(No);
            if (Name.size() >= 3 && (Name[0] == 'F' || Name[0] == 'f') && (Name[1] == 'L' || Name[1] == 'l') &&
                Name[2] == '/') {
                Offences.push_back(Here + " includes " + Name);
                continue;
            }
            if (M[1] != "\"") continue;
            for (const fs::path &Candidate : {Root / Name, File.parent_path() / Name})
                if (fs::is_regular_file(Candidate)) {
                    Visit(Candidate, Here + " -> ");
                    break;
                }
        }
    }

private:
    fs::path Root;
    std::set<std::string> Seen;
};

TEST(CoreIsolation, ScanFindsAToolkitHeaderBehindAProjectHeader) {
    const fs::path Dir = fs::temp_directory_path() / ("core-isolation-" + std::to_string(::getpid()));
    fs::create_directories(Dir / "audio");
    std::ofstream(Dir / "audio" / "Clean.cpp") << "#include \"audio/Inner.h\"\n#include <vector>\n";
    std::ofstream(Dir / "audio" / "Inner.h") << "#pragma once\n  #  include <FL/Fl.H>\n";
    IncludeScan Scan(Dir);
    Scan.Visit(Dir / "audio" / "Clean.cpp", "");
    fs::remove_all(Dir);
    ASSERT_EQ(Scan.Offences.size(), 1u);
    EXPECT_EQ(Scan.Offences[0], "audio/Clean.cpp:1 -> audio/Inner.h:2 includes FL/Fl.H");
}

TEST(CoreIsolation, NoCoreSourceReachesAToolkitHeader) {
    const fs::path Root = GREMMEL_SOURCE_DIR;
    const std::vector<fs::path> Files = CoreSources(Root);
    ASSERT_TRUE(std::find(Files.begin(), Files.end(), Root / "audio" / "Sample.cpp") != Files.end());
    ASSERT_TRUE(std::find(Files.begin(), Files.end(), Root / "framework" / "TavrinPlugin.h") != Files.end());
    IncludeScan Scan(Root);
    for (const fs::path &F : Files) Scan.Visit(F, "");
    for (const std::string &O : Scan.Offences) ADD_FAILURE() << O;
}

// Both toolkit-free archives: the core, and the module's engine built on it.
class ToolkitFreeArchive : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

TEST_P(ToolkitFreeArchive, HasNoToolkitSymbol) {
    const std::string Archive = std::string(GREMMEL_BINARY_DIR) + "/" + GetParam().first;
    const std::string OwnSymbol = GetParam().second;
    ASSERT_TRUE(fs::exists(Archive)) << Archive;
    FILE *Pipe = popen(("nm -C '" + Archive + "' 2>&1").c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    // Toolkit names: classes Fl_*, the Fl:: statics and the fl_* drawing functions.
    static const TextPattern Toolkit(R"((^|[^A-Za-z0-9_])(Fl_|Fl::|fl_[a-z]))");
    bool SawOwnSymbol = false;
    char Buf[4096];
    while (fgets(Buf, sizeof Buf, Pipe)) {
        const std::string Line = Buf;
        if (Line.find(OwnSymbol) != std::string::npos) SawOwnSymbol = true;
        EXPECT_FALSE(Toolkit.Finds(Line)) << Line;
    }
    EXPECT_EQ(pclose(Pipe), 0) << "nm failed";
    EXPECT_TRUE(SawOwnSymbol) << "the symbol listing does not show the archive's own code";
}

INSTANTIATE_TEST_SUITE_P(CoreIsolation, ToolkitFreeArchive,
                         ::testing::Values(std::make_pair("libgremmel_core.a", "Sample::Insert"),
                                           std::make_pair("libgremmel_engine.a", "gremmelEngine::Run")));

}  // namespace
