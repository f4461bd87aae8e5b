// A program a test starts beside itself (the built tools and harness, jackd, jalv, Ardour's
// Lua session tool): its own process group, standard output and error into files, standard
// input from /dev/null, a file or a pipe. It is stopped by its pid (SIGTERM, then SIGKILL),
// and no wait here is without a limit. The destructor stops it if it still runs. It also
// gets SIGTERM when the thread that started it ends, so a test that is killed leaves no
// server or host behind: start it on the thread that stops it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What a child gets beyond the plain case of both streams into one file.
struct ChildStreams {
    std::string ErrPath;                  // standard error apart; empty: into the output file
    std::string InPath;                   // standard input from this file; empty: /dev/null
    unsigned long long AddressSpace = 0;  // the child's RLIMIT_AS in bytes; 0: no limit
};

class ChildProcess {
public:
    // Env entries ("NAME=value") join the test's environment, in place of its own of that
    // name. With Input the child reads a pipe that Write() fills.
    ChildProcess(const std::vector<std::string> &Args, const std::vector<std::string> &Env, const std::string &OutPath,
                 bool Input = false, const ChildStreams &Streams = ChildStreams());
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Running();
    // Writes to the child's standard input (when it has the pipe).
    void Write(const std::string &Text);
    void CloseInput();
    // Waits at most Seconds for the child to end by itself; its exit status, or -1.
    int Wait(double Seconds);
    // Ardour 7's own export code now and then frees twice or aborts on its dummy engine, as
    // often without this project's plug-ins as with them: a run ended that way (by SIGABRT or
    // SIGSEGV) made nothing and may be run again.
    static bool CrashedByItself(int Status) { return Status == 128 + 6 || Status == 128 + 11; }
    // SIGTERM, up to Seconds for it to end, then SIGKILL; returns the exit status (or
    // 128 + signal).
    int Stop(double Seconds = 3.0);
    std::string Output() const;
    // Standard error, when it went to a file of its own.
    std::string Errors() const;

    // Polls Ready every 20 ms for at most Seconds.
    static bool Within(double Seconds, const std::function<bool()> &Ready);

    pid_t Pid = -1;
    int InputFd = -1;
    int Status = -1;
    std::string OutPath;
    std::string ErrPath;
};
