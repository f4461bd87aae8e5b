/*
 * Runs a program to its end and collects its status and both output streams. Each run puts the
 * input into a file, leaves the process to ChildProcess and reads the output files back before
 * deleting them. The numbered files share one directory, which the first use creates and a normal
 * process exit removes.
 */
#include "support/HostProcess.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ChildProcess.h"

namespace {

// One directory per test process, removed with everything in it when the process ends.
struct ScratchDirectory {
    ScratchDirectory() {
        char Tmpl[] = "/tmp/gremmel-host-test-XXXXXX";
        const char *d = mkdtemp(Tmpl);
        if (!d) std::abort();
        Path = d;
    }
    ~ScratchDirectory() {
        std::error_code e;
        std::filesystem::remove_all(Path, e);
    }
    std::string Path;
};

const std::string &ScratchDir() {
    static ScratchDirectory Dir;
    return Dir.Path;
}

}  // namespace

std::string HostProcess::Scratch(const std::string &Name) { return ScratchDir() + "/" + Name; }

HostProcess HostProcess::Run(const std::string &Program, const std::vector<std::string> &Args, const std::string &Input,
                             long long Limit) {
    static int Counter = 0;
    std::string Base = Scratch("run" + std::to_string(++Counter));
    std::string InPath = Base + ".in", OutPath = Base + ".out", ErrPath = Base + ".err";
    // The temporary stream closes at the end of this statement, so the whole input is in the file
    // before the child starts.
    std::ofstream(InPath, std::ios::binary) << Input;

    std::vector<std::string> Argv{Program};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    HostProcess p;
    {
        // A negative Limit becomes 0, which means no limit; cast directly, it would turn into a
        // huge number.
        ChildProcess Child(Argv, {}, OutPath, false,
                           ChildStreams{ErrPath, InPath, static_cast<unsigned long long>(std::max(0LL, Limit))});
        p.Status = Child.Wait(TimeLimit);
        if (p.Status < 0) {
            p.TimedOut = true;
            // With 0 seconds, Stop checks once after SIGTERM and then sends SIGKILL.
            p.Status = Child.Stop(0);
        }
        p.Out = Child.Output();
        p.Err = Child.Errors();
    }
    if (p.TimedOut) p.Err += "(killed after " + std::to_string(TimeLimit) + " s)\n";
    std::remove(InPath.c_str());
    std::remove(OutPath.c_str());
    std::remove(ErrPath.c_str());
    return p;
}

// A final newline adds no empty line, but one in the middle counts: "a\n\nb\n" gives three lines,
// the second empty.
std::vector<std::string> HostProcess::Lines(const std::string &Text) {
    std::vector<std::string> l;
    std::istringstream s(Text);
    for (std::string x; std::getline(s, x);) l.push_back(x);
    return l;
}
