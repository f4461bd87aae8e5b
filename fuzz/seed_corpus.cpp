// Writes the seed corpora: real patch texts of modules in many states (fresh, cleared,
// pushed, bred, odd settings, empty and very long strings) into <dir>/gremmel_streamin/,
// and the text form of every pattern among them into <dir>/lsys_streamin/.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "lsys/LSys.h"
#include "module/gremmel.h"
#include "tests/support/PatchProbe.h"

namespace {

// Shared by both directories, so the numbering within each one has gaps: a module's text takes one
// number and its patterns take the next ones.
int Written = 0;

void Put(const std::string &dir, const std::string &text) {
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%03d", Written++);
    std::ofstream(dir + name, std::ios::binary) << text;
}

void PutModule(const std::string &root, gremmel &m) {
    Put(root + "/gremmel_streamin", PatchProbe::TextOf(m));
    for (LSys &p : m.Patterns) Put(root + "/lsys_streamin", PatchProbe::TextOf(p));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // mkdir makes one level at a time, so the root comes first. A directory that already exists
    // just makes the call fail, which does no harm.
    mkdir(root.c_str(), 0775);
    mkdir((root + "/gremmel_streamin").c_str(), 0775);
    mkdir((root + "/lsys_streamin").c_str(), 0775);

    // Declared before the modules because they keep a pointer to it.
    const HostInfo host = PatchProbe::ProbeHost();
    // Each round writes six module texts: one fresh, one after each of four pushes and one made
    // distinct. Three rounds give 18, and the two texts after the loop bring it to 20.
    for (int seed = 1; seed <= 3; ++seed) {
        std::srand(unsigned(seed));
        gremmel m;
        m.Initialise(&host);
        PutModule(root, m);
        m.Clear();
        for (int k = 0; k < 4; ++k) {
            m.Push();
            PutModule(root, m);
        }
        PatchProbe::MakeDistinct(m, seed);
        PutModule(root, m);
    }

    std::srand(9);
    gremmel m;
    m.Initialise(&host);
    m.Clear();
    // The odd values go in after Clear, so nothing it resets can undo them.
    m.SetStepTime(0.0f);
    m.Clock = 2.51e-05f;
    m.Position = -1;
    m.NotePointer = -3;
    m.InNote = 131;
    m.OutFrequency = 12543.85f;
    m.Patterns[0].CurrentString.clear();
    m.Patterns[1].AddRule('5', "");
    m.Patterns[2].Kill();
    m.Patterns[3].CurrentString = std::string(5000, 'O');
    PutModule(root, m);

    // Written directly, not taken from a module: a text that stops after its first number.
    Put(root + "/gremmel_streamin", "1 ");
    std::printf("%d seed texts in %s\n", Written, root.c_str());
    return 0;
}
