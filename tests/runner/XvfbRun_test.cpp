// The window-test runner against a stand-in X server that outlives SIGTERM and leaves a
// child behind holding whatever output it was given: the runner must still end within a
// few seconds, stop the server, close the caller's pipe and pass the test's status on.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "support/FileText.h"
#include "support/HostProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far more than the runner's own limits (about 5 s in all), far less than a hang.
constexpr std::chrono::seconds Limit(15);

pid_t PidIn(const std::string &Path) {
    std::ifstream f(Path);
    pid_t p = 0;
    f >> p;
    return p;
}

// Running, or stopped but not yet reaped; a zombie has ended.
bool Alive(pid_t p) {
    if (p <= 0) return false;
    std::string Stat = FileText("/proc/" + std::to_string(p) + "/stat");
    size_t Paren = Stat.rfind(')');
    return Paren != std::string::npos && Paren + 2 < Stat.size() && Stat[Paren + 2] != 'Z';
}

// A stand-in for Xvfb: tells display 99 on -displayfd's descriptor, ignores its first
// Ignore SIGTERMs and starts a child that keeps its standard streams open for a minute.
std::string StandIn(const std::string &Dir, int Ignore) {
    std::string Path = Dir + "/server-" + std::to_string(Ignore);
    std::ofstream(Path) << "#!/usr/bin/env bash\n"
                        << "n=" << Ignore << "\n"
                        << "echo $$ > '" << Dir << "/server.pid'\n"
                        << "trap 'echo term >> \"" << Dir << "/terms\"; n=$((n - 1)); [ $n -ge 0 ] || exit 0' TERM\n"
                        << "sleep 60 & echo $! > '" << Dir << "/holder.pid'\n"
                        << "echo 99 >&3\n"
                        << "while :; do sleep 0.05; done\n";
    chmod(Path.c_str(), 0755);
    return Path;
}

struct RunnerRun {
    int Status = -1;      // the runner's exit status, or 128 + signal
    std::string Out;      // everything written to the pipe until it closed
    bool InTime = false;  // the runner ended and the pipe closed within Limit
};

// Runs the runner on Command with the stand-in as its server, its output into a pipe.
// Signal, when not 0, goes to the runner once the test has written its pid to Ready.
RunnerRun RunRunner(const std::string &Server, const std::string &Command, int Signal = 0,
                    const std::string &Ready = "") {
    int Pipe[2];
    if (pipe(Pipe) != 0) return {};
    pid_t Pid = fork();
    if (Pid == 0) {
        dup2(Pipe[1], 1);
        dup2(Pipe[1], 2);
        close(Pipe[0]);
        close(Pipe[1]);
        setenv("GREMMEL_XVFB", Server.c_str(), 1);
        std::string Runner = std::string(GREMMEL_SOURCE_DIR) + "/tests/xvfb-run.sh";
        execl("/bin/bash", "bash", Runner.c_str(), "bash", "-c", Command.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(Pipe[1]);
    RunnerRun r;
    const Clock::time_point End = Clock::now() + Limit;
    bool Signalled = Signal == 0, Open = true, Reaped = false;
    while (Clock::now() < End && (Open || !Reaped)) {
        if (!Signalled && Alive(PidIn(Ready))) {
            kill(Pid, Signal);
            Signalled = true;
        }
        if (Open) {
            pollfd p{Pipe[0], POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char Buf[512];
                ssize_t n = read(Pipe[0], Buf, sizeof Buf);
                if (n > 0)
                    r.Out.append(Buf, size_t(n));
                else
                    Open = false;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        int w = 0;
        if (!Reaped && waitpid(Pid, &w, WNOHANG) == Pid) {
            Reaped = true;
            r.Status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
        }
    }
    r.InTime = !Open && Reaped;
    if (!Reaped) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
    close(Pipe[0]);
    return r;
}

class XvfbRun : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char *f : {"/server.pid", "/holder.pid", "/test.pid"}) {
            pid_t p = PidIn(Dir + f);
            if (Alive(p)) kill(p, SIGKILL);
            std::remove((Dir + f).c_str());
        }
        std::remove((Dir + "/terms").c_str());
    }
    int Terms() {
        std::string t = FileText(Dir + "/terms");
        return int(std::count(t.begin(), t.end(), '\n'));
    }
    std::string Dir = HostProcess::Scratch("");
};

TEST_F(XvfbRun, AServerThatOutlivesSigtermIsStoppedWithinSeconds) {
    const struct {
        int Ignore;  // SIGTERMs the stand-in ignores
        int Terms;   // SIGTERMs it is sent
    } Cases[] = {{0, 1}, {1, 2}, {1000, 2}};
    for (const auto &c : Cases) {
        SCOPED_TRACE("a server that ignores " + std::to_string(c.Ignore) + " SIGTERMs");
        RunnerRun r = RunRunner(StandIn(Dir, c.Ignore), "echo \"display $DISPLAY\"; exit 7");
        EXPECT_TRUE(r.InTime) << r.Out;
        EXPECT_EQ(r.Status, 7) << r.Out;
        EXPECT_NE(r.Out.find("display :99\n"), std::string::npos) << r.Out;
        EXPECT_FALSE(Alive(PidIn(Dir + "/server.pid")));
        EXPECT_EQ(Terms(), c.Terms);
        TearDown();
    }
}

TEST_F(XvfbRun, ASignalToTheRunnerReachesTheTest) {
    for (int Signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(Signal));
        const std::string Test =
            "trap 'echo caught; exit 3' TERM INT; echo $$ > '" + Dir + "/test.pid'; while :; do sleep 0.05; done";
        RunnerRun r = RunRunner(StandIn(Dir, 0), Test, Signal, Dir + "/test.pid");
        EXPECT_TRUE(r.InTime) << r.Out;
        EXPECT_EQ(r.Status, 3) << r.Out;
        EXPECT_NE(r.Out.find("caught"), std::string::npos) << r.Out;
        EXPECT_FALSE(Alive(PidIn(Dir + "/test.pid")));
        EXPECT_FALSE(Alive(PidIn(Dir + "/server.pid")));
        TearDown();
    }
}

TEST_F(XvfbRun, AServerThatNeverTellsItsDisplayFailsTheRun) {
    std::string Path = Dir + "/mute";
    std::ofstream(Path) << "#!/usr/bin/env bash\necho $$ > '" << Dir << "/server.pid'\nexit 1\n";
    chmod(Path.c_str(), 0755);
    RunnerRun r = RunRunner(Path, "echo ran");
    EXPECT_TRUE(r.InTime) << r.Out;
    EXPECT_EQ(r.Status, 2) << r.Out;
    EXPECT_EQ(r.Out.find("ran"), std::string::npos) << r.Out;
}

}  // namespace
