// gremmel-presets DIR: writes the LV2 bundle's presets (PresetBank) under DIR, which is
// lv2/bundle/ of the source tree when scripts/make-presets.sh runs it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "tools/PresetBank.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gremmel-presets DIR\n");
        return 2;
    }
    try {
        for (const PresetBank::File &f : PresetBank::Files()) {
            const std::filesystem::path Path = std::filesystem::path(argv[1]) / f.Path;
            std::filesystem::create_directories(Path.parent_path());
            std::ofstream Out(Path, std::ios::binary);
            Out << f.Text;
            if (!Out.flush()) {
                std::fprintf(stderr, "gremmel-presets: cannot write %s\n", Path.c_str());
                return 1;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "gremmel-presets: %s\n", e.what());
        return 1;
    }
    return 0;
}
