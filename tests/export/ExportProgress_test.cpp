// The progress bar: its text, and that it only ever reaches a terminal, and only once a
// render has run for a while.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "export/Progress.h"

namespace {

// Everything waiting on a non-blocking descriptor.
std::string Drain(int Fd) {
    std::string Text;
    char Buffer[4096];
    ssize_t n;
    while ((n = read(Fd, Buffer, sizeof Buffer)) > 0) Text.append(Buffer, size_t(n));
    return Text;
}

void Drive(Progress &p, long long Samples, int Block) {
    float Zero[64] = {};
    for (long long Done = 0; Done < Samples; Done += Block)
        p.Write(Zero, Zero, int(std::min<long long>(Block, Samples - Done)));
    std::string Error;
    EXPECT_TRUE(p.Finish(Error));
}

// A pseudo-terminal whose other end is read all along, as a terminal would be: its
// buffer is small, and a writer nobody reads from blocks.
struct Terminal {
    Terminal() {
        EXPECT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
        termios Raw;  // bytes as written: no "\n" to "\r\n"
        tcgetattr(Slave, &Raw);
        cfmakeraw(&Raw);
        tcsetattr(Slave, TCSANOW, &Raw);
        Reader = std::thread([this] {
            char Buffer[4096];
            ssize_t n;
            while ((n = read(Master, Buffer, sizeof Buffer)) > 0) {
                std::lock_guard<std::mutex> Hold(Lock);
                Seen.append(Buffer, size_t(n));
            }
        });
    }
    ~Terminal() {
        Close();
        close(Master);
    }
    // Everything written, once the writing end is closed.
    std::string Text() {
        Close();
        return Seen;
    }
    void Close() {
        if (Slave >= 0) close(Slave);  // the reader then sees the end
        Slave = -1;
        if (Reader.joinable()) Reader.join();
    }
    int Master = -1, Slave = -1;
    std::thread Reader;
    std::mutex Lock;
    std::string Seen;
};

TEST(ExportProgressTest, LineShowsTheShareDone) {
    Progress p(441000, 44100, {2, 1.0, 10});
    struct Case {
        long long Done;
        const char *Line;
    } Cases[] = {
        {0, "rendering [----------]   0%  0.0 of 10.0 s"},
        {220500, "rendering [#####-----]  50%  5.0 of 10.0 s"},
        {441000, "rendering [##########] 100%  10.0 of 10.0 s"},
        {500000, "rendering [##########] 100%  11.3 of 10.0 s"},
    };
    for (const Case &c : Cases) EXPECT_EQ(p.Line(c.Done), c.Line);
    EXPECT_EQ(Progress(0, 44100, {2, 1.0, 4}).Line(0), "rendering [####] 100%  0.0 of 0.0 s");
}

TEST(ExportProgressTest, BarReachesATerminalAndEndsItsLine) {
    Terminal t;
    Progress p(5000, 1000, {t.Slave, 0.0, 10});
    Drive(p, 5000, 1);
    std::string Text = t.Text();
    ASSERT_FALSE(Text.empty());
    EXPECT_EQ(Text.rfind("\rrendering [##########] 100%  5.0 of 5.0 s"), Text.rfind('\r'));
    EXPECT_EQ(Text.back(), '\n');
    // A redraw per change of a thousandth at most, however small the blocks.
    EXPECT_LE(std::count(Text.begin(), Text.end(), '\r'), 1002);
}

TEST(ExportProgressTest, QuietOffATerminalAndForShortRenders) {
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
    Progress Piped(5000, 1000, {Pipe[1], 0.0, 10});
    Drive(Piped, 5000, 64);
    EXPECT_EQ(Drain(Pipe[0]), "");
    close(Pipe[0]);
    close(Pipe[1]);

    Terminal t;
    Progress Quick(5000, 1000, {t.Slave, 3600.0, 10});
    Drive(Quick, 5000, 64);
    EXPECT_EQ(t.Text(), "");
}

}  // namespace
