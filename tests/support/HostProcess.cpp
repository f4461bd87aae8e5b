#include "support/HostProcess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string Slurp(const std::string &Path) {
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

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
    std::ofstream(InPath, std::ios::binary) << Input;

    std::vector<char *> Argv;
    Argv.push_back(const_cast<char *>(Program.c_str()));
    for (const std::string &a : Args) Argv.push_back(const_cast<char *>(a.c_str()));
    Argv.push_back(nullptr);

    std::fflush(nullptr);
    pid_t Pid = fork();
    if (Pid == 0) {
        int In = open(InPath.c_str(), O_RDONLY);
        int Out = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (In < 0 || Out < 0 || Err < 0) _exit(126);
        dup2(In, 0);
        dup2(Out, 1);
        dup2(Err, 2);
        if (Limit > 0) {
            rlimit r{static_cast<rlim_t>(Limit), static_cast<rlim_t>(Limit)};
            setrlimit(RLIMIT_AS, &r);
        }
        execv(Program.c_str(), Argv.data());
        _exit(127);
    }
    HostProcess p;
    int Wait = 0;
    bool Ended = false;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimit);
    while (Pid > 0 && !Ended) {
        const pid_t w = waitpid(Pid, &Wait, WNOHANG);
        Ended = w == Pid || (w < 0 && errno != EINTR);
        if (!Ended && std::chrono::steady_clock::now() > Deadline) {
            kill(Pid, SIGKILL);
            Ended = waitpid(Pid, &Wait, 0) == Pid;
            p.TimedOut = true;
        } else if (!Ended) {
            usleep(2000);
        }
    }
    if (Ended && (WIFEXITED(Wait) || WIFSIGNALED(Wait)))
        p.Status = WIFEXITED(Wait) ? WEXITSTATUS(Wait) : 128 + WTERMSIG(Wait);
    p.Out = Slurp(OutPath);
    p.Err = Slurp(ErrPath);
    if (p.TimedOut) p.Err += "(killed after " + std::to_string(TimeLimit) + " s)\n";
    std::remove(InPath.c_str());
    std::remove(OutPath.c_str());
    std::remove(ErrPath.c_str());
    return p;
}

std::vector<std::string> HostProcess::Lines(const std::string &Text) {
    std::vector<std::string> l;
    std::istringstream s(Text);
    for (std::string x; std::getline(s, x);) l.push_back(x);
    return l;
}
