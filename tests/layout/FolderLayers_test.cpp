// The source folders form layers: no folder includes, directly or through others, a folder
// that includes it back, and the host knows modules and exports only from above (tools/
// wires them in). The include graph is read from the quoted "folder/file" includes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/TextPattern.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> Folders = {"framework", "audio", "lsys",       "module", "widgets",
                                          "host",      "export", "instrument", "tools",  "lv2"};

// For each folder the folders it includes, each with the first include that shows it.
using Graph = std::map<std::string, std::map<std::string, std::string>>;

Graph ReadGraph(const fs::path &Root, const std::vector<std::string> &Names) {
    static const TextPattern Include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]+")");
    const std::set<std::string> Known(Names.begin(), Names.end());
    Graph G;
    for (const std::string &From : Names) {
        G[From];
        if (!fs::is_directory(Root / From)) continue;
        for (const auto &E : fs::recursive_directory_iterator(Root / From)) {
            const std::string Ext = E.path().extension().string();
            if (!E.is_regular_file() || (Ext != ".h" && Ext != ".H" && Ext != ".cpp")) continue;
            std::ifstream In(E.path());
            std::string Line;
            for (int No = 1; std::getline(In, Line); ++No) {
                const std::vector<std::string> M = Include.Search(Line);
                if (M.empty() || M[1] == From || !Known.count(M[1])) continue;
                G[From].emplace(M[1], E.path().lexically_relative(Root).string() + ":" + std::to_string(No) +
                                          " includes " + M[1] + "/...");
            }
        }
    }
    return G;
}

// A cycle as "a -> b -> a" with the include behind each step, or "" when there is none.
std::string FindCycle(const Graph &G) {
    std::map<std::string, int> State;  // 1 on the path, 2 done
    std::vector<std::string> Path;
    std::string Found;
    std::function<void(const std::string &)> Visit = [&](const std::string &Node) {
        State[Node] = 1;
        Path.push_back(Node);
        for (const auto &Edge : G.at(Node)) {
            if (!Found.empty()) break;
            if (State[Edge.first] == 1) {
                auto Start = std::find(Path.begin(), Path.end(), Edge.first);
                std::string Chain, Why;
                for (auto i = Start; i != Path.end(); ++i) {
                    const std::string &Next = i + 1 == Path.end() ? Edge.first : *(i + 1);
                    Chain += *i + " -> ";
                    Why += "\n  " + G.at(*i).at(Next);
                }
                Found = Chain + Edge.first + Why;
            } else if (State[Edge.first] == 0) {
                Visit(Edge.first);
            }
        }
        Path.pop_back();
        State[Node] = 2;
    };
    for (const auto &Node : G)
        if (Found.empty() && State[Node.first] == 0) Visit(Node.first);
    return Found;
}

TEST(FolderLayers, ACycleThroughAThirdFolderIsFoundAndShown) {
    const fs::path Dir = fs::temp_directory_path() / ("folder-layers-" + std::to_string(::getpid()));
    for (const char *d : {"a", "b", "c/deep"}) fs::create_directories(Dir / d);
    std::ofstream(Dir / "a" / "A.h") << "#pragma once\n#include \"b/B.h\"\n#include <c/C.h>\n";
    std::ofstream(Dir / "b" / "B.cpp") << "#include \"b/B.h\"\n\n  #  include \"c/deep/C.h\"\n";
    std::ofstream(Dir / "c" / "deep" / "C.H") << "// #include \"a/A.h\" in a comment counts not\n";
    const std::vector<std::string> Names = {"a", "b", "c"};
    EXPECT_EQ(FindCycle(ReadGraph(Dir, Names)), "");

    std::ofstream(Dir / "c" / "deep" / "C.H", std::ios::app) << "#include \"a/A.h\"\n";
    EXPECT_EQ(FindCycle(ReadGraph(Dir, Names)), "a -> b -> c -> a\n"
                                                "  a/A.h:2 includes b/...\n"
                                                "  b/B.cpp:3 includes c/...\n"
                                                "  c/deep/C.H:2 includes a/...");
    fs::remove_all(Dir);
}

TEST(FolderLayers, TheSourceFoldersIncludeEachOtherWithoutACycle) {
    const Graph G = ReadGraph(GREMMEL_SOURCE_DIR, Folders);
    for (const std::string &f : Folders) EXPECT_TRUE(fs::is_directory(fs::path(GREMMEL_SOURCE_DIR) / f)) << f;
    ASSERT_TRUE(G.at("export").count("host")) << "the scan no longer sees export/ build on host/";
    EXPECT_EQ(FindCycle(G), "");
}

// The host drives modules through the plug-in base and the library's exports alone, and
// feeds whatever sink it is handed.
TEST(FolderLayers, TheHostReachesNoModuleExportOrTool) {
    const Graph G = ReadGraph(GREMMEL_SOURCE_DIR, Folders);
    for (const char *Above : {"module", "export", "tools", "widgets", "lv2"}) {
        const auto Edge = G.at("host").find(Above);
        EXPECT_TRUE(Edge == G.at("host").end()) << Edge->second;
    }
}

// The instrument's logic knows no LV2, and the plug-ins' two binaries share only lv2/shared:
// the UI includes nothing of the DSP, nor the DSP of the UI. Read as one graph of the
// bundle's parts beside the source folders.
TEST(FolderLayers, TheInstrumentKnowsNoLv2AndTheBinariesShareOnlyTheVocabulary) {
    const Graph G = ReadGraph(GREMMEL_SOURCE_DIR, Folders);
    const auto Instrument = G.at("instrument").find("lv2");
    EXPECT_TRUE(Instrument == G.at("instrument").end()) << Instrument->second;

    const fs::path Lv2 = fs::path(GREMMEL_SOURCE_DIR) / "lv2";
    const std::vector<std::string> Parts = {"dsp", "ui", "shared", "bundle"};
    for (const std::string &p : Parts) EXPECT_TRUE(fs::is_directory(Lv2 / p)) << "lv2/" << p;
    static const TextPattern Include(R"(^\s*#\s*include\s*"lv2/([A-Za-z0-9_]+)/[^"]+")");
    for (const auto &E : fs::recursive_directory_iterator(Lv2)) {
        if (!E.is_regular_file()) continue;
        const std::string Part = E.path().lexically_relative(Lv2).begin()->string();
        std::ifstream In(E.path());
        std::string Line;
        for (int No = 1; std::getline(In, Line); ++No) {
            const std::vector<std::string> M = Include.Search(Line);
            if (M.empty()) continue;
            const bool Allowed = M[1] == Part || M[1] == "shared";
            EXPECT_TRUE(Allowed) << E.path().lexically_relative(GREMMEL_SOURCE_DIR).string() << ":" << No
                                 << " includes lv2/" << M[1] << "/...";
        }
    }
}

}  // namespace
