// Replays every input kept in fuzz/regressions/<target>/ through the checks its fuzz
// target runs, so a fault the fuzzer once found stays fixed in the ordinary build.
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileText.h"
#include "support/PatchProbe.h"

namespace {

std::vector<std::string> Inputs(const std::string &Target) {
    const std::string dir = std::string(GREMMEL_SOURCE_DIR) + "/fuzz/regressions/" + Target;
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

template <typename Check>
void Replay(const std::string &Target, Check check) {
    const std::vector<std::string> files = Inputs(Target);
    ASSERT_FALSE(files.empty()) << "no inputs in fuzz/regressions/" << Target;
    for (const std::string &f : files) {
        const std::string data = FileText(f);
        EXPECT_EQ("", check(reinterpret_cast<const uint8_t *>(data.data()), data.size())) << f;
    }
}

}  // namespace

TEST(FuzzRegressions, PatternTexts) { Replay("lsys_streamin", PatchProbe::CheckPatternText); }

TEST(FuzzRegressions, ModuleTexts) {
    Replay("gremmel_streamin", [](const uint8_t *d, size_t n) { return PatchProbe::CheckModuleText(d, n); });
}
