/*
 * Starts a program with fork and exec and follows it by polling. The constructor prepares
 * arguments and environment, and the child then sets up its own streams before the exec. Running
 * reaps the child and is where Status gets its value; Wait, Stop and the destructor go through it.
 * Once the child is reaped, Pid is -1 and Status keeps the result.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/FileText.h"

extern char **environ;

ChildProcess::ChildProcess(const std::vector<std::string> &Args, const std::vector<std::string> &Env,
                           const std::string &Out, bool Input, const ChildStreams &Streams)
    : OutPath(Out), ErrPath(Streams.ErrPath) {
    int Pipe[2] = {-1, -1};
    if (Input && pipe(Pipe) != 0) throw std::runtime_error("pipe failed");
    // An entry of Env replaces the test's own of that name: the C library takes the first of
    // two, so the user's JACK_DEFAULT_SERVER or HOME would otherwise win.
    std::vector<std::string> Environment;
    for (char **e = environ; *e; ++e) {
        const std::string Entry = *e;
        // The '=' stays in Name, so HOME=/a is replaced by HOME=/b but not by HOMEPAGE=x.
        const std::string Name = Entry.substr(0, Entry.find('=') + 1);
        bool Replaced = false;
        for (const std::string &n : Env) Replaced = Replaced || n.compare(0, Name.size(), Name) == 0;
        if (!Replaced) Environment.push_back(Entry);
    }
    for (const std::string &e : Env) Environment.push_back(e);
    std::vector<char *> Argv, Envp;
    for (const std::string &a : Args) Argv.push_back(const_cast<char *>(a.c_str()));
    Argv.push_back(nullptr);
    for (const std::string &e : Environment) Envp.push_back(const_cast<char *>(e.c_str()));
    Envp.push_back(nullptr);
    const pid_t Parent = getpid();
    Pid = fork();
    if (Pid < 0) throw std::runtime_error("fork failed");
    if (Pid == 0) {
        setpgid(0, 0);
        // A test stopped from outside (ctest's timeout kills it) takes its servers and hosts
        // with it: a jackd left behind would hold one of the machine's eight JACK slots.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test ended before prctl took effect, the death signal would not come; a changed
        // parent pid shows that.
        if (getppid() != Parent) _exit(127);
        const int Fd = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(Fd, 1);
        // A shared Fd means a shared file offset, so the two streams follow each other in the file
        // instead of overwriting.
        dup2(ErrPath.empty() ? Fd : open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (Input) {
            dup2(Pipe[0], 0);
            // As long as the child itself held this write end, it would never read end of file.
            close(Pipe[1]);
        } else {
            const int In = open(Streams.InPath.empty() ? "/dev/null" : Streams.InPath.c_str(), O_RDONLY);
            dup2(In, 0);
        }
        if (Streams.AddressSpace > 0) {
            const rlimit r{static_cast<rlim_t>(Streams.AddressSpace), static_cast<rlim_t>(Streams.AddressSpace)};
            setrlimit(RLIMIT_AS, &r);
        }
        execvpe(Argv[0], Argv.data(), Envp.data());
        // Reached only when the exec fails. _exit skips the exit handlers and static destructors
        // the child copied from the test.
        _exit(127);
    }
    if (Input) {
        close(Pipe[0]);
        InputFd = Pipe[1];
    }
}

ChildProcess::~ChildProcess() {
    Stop();
    CloseInput();
}

bool ChildProcess::Running() {
    if (Pid <= 0) return false;
    int s = 0;
    const pid_t r = waitpid(Pid, &s, WNOHANG);
    if (r == 0) return true;
    // A signal becomes 128 plus its number, so SIGABRT (6) gives 134, which CrashedByItself looks
    // for.
    if (r == Pid) Status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    // The system may reuse a reaped pid, so forgetting it keeps Stop from signalling another
    // process.
    Pid = -1;
    return false;
}

void ChildProcess::Write(const std::string &Text) {
    if (InputFd < 0) return;
    // A child that already ended must not take the test with it.
    signal(SIGPIPE, SIG_IGN);
    // write may take only part of the text, so the loop goes on from Done; an error drops the rest
    // silently.
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t n = write(InputFd, Text.data() + Done, Text.size() - Done);
        if (n <= 0) return;
        Done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::CloseInput() {
    if (InputFd >= 0) close(InputFd);
    InputFd = -1;
}

int ChildProcess::Wait(double Seconds) {
    Within(Seconds, [this] { return !Running(); });
    return Running() ? -1 : Status;
}

int ChildProcess::Stop(double Seconds) {
    if (!Running()) return Status;
    kill(Pid, SIGTERM);
    if (Wait(Seconds) >= 0) return Status;
    kill(Pid, SIGKILL);
    // This wait also reaps the killed child, which normally leaves 137 (128 + 9) in Status.
    Wait(5.0);
    return Status;
}

std::string ChildProcess::Output() const { return FileText(OutPath); }

std::string ChildProcess::Errors() const { return ErrPath.empty() ? std::string() : FileText(ErrPath); }

// Ready is asked before the clock is read, so even 0 seconds gives one try.
bool ChildProcess::Within(double Seconds, const std::function<bool()> &Ready) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    for (;;) {
        if (Ready()) return true;
        if (std::chrono::steady_clock::now() >= Until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
