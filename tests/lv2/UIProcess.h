// A program the UI's host tests start (jackd, jalv): its arguments, extra environment and a
// file for its stdout and stderr. Stop() ends it by its pid: SIGTERM, then SIGKILL after a
// bounded wait; the destructor stops it too, and it dies with the test's process, so no
// test leaves a server behind.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class UIProcess {
public:
    UIProcess(const std::vector<std::string> &args, const std::vector<std::pair<std::string, std::string>> &env)
    {
        char path[] = "/tmp/gremmel-ui-process-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return;
        LogPath = path;
        std::fflush(nullptr);
        Pid = fork();
        if (Pid == 0) {
            // Gone with the test, even when the test itself does not get to stop it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fd, 1);
            dup2(fd, 2);
            const int in = open("/dev/null", O_RDONLY);
            if (in >= 0) dup2(in, 0);
            for (const auto &e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
            std::vector<char *> argv;
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fd);
    }
    ~UIProcess()
    {
        Stop();
        if (!LogPath.empty()) unlink(LogPath.c_str());
    }
    UIProcess(const UIProcess &) = delete;
    UIProcess &operator=(const UIProcess &) = delete;

    bool Running()
    {
        if (Pid <= 0 || Ended) return false;
        int st = 0;
        if (waitpid(Pid, &st, WNOHANG) != Pid) return true;
        Ended = true;
        return false;
    }

    void Stop()
    {
        if (!Running()) return;
        kill(Pid, SIGTERM);
        if (WaitEnd(5.0)) return;
        kill(Pid, SIGKILL);
        WaitEnd(5.0);
    }

    // Everything it wrote so far.
    std::string Log() const
    {
        std::ifstream f(LogPath);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    pid_t Pid = -1;

private:
    bool WaitEnd(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (Running()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    bool Ended = false;
    std::string LogPath;
};
