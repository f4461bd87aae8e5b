// Helpers for tests that drive another process's window on this test's X server: start a
// program with a bounded wait for its end, find a top-level window by its title and read
// its place on the screen, and read back a rectangle of the screen. They complement
// XTest.h, whose helpers work on the test's own FLTK windows.
#pragma once

#include <string>
#include <sys/types.h>

#include "support/XTest.h"

namespace guitest {

// A child process started with a program and no arguments. Its stderr goes to a file that
// StderrText() reads. The destructor kills a child that is still running.
class ChildProcess {
public:
    // limitBytes, when not 0, caps the child's address space (RLIMIT_AS).
    explicit ChildProcess(const std::string &program, unsigned long limitBytes = 0);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return Pid > 0; }
    bool Running();
    // Waits up to timeout seconds; true with the exit status in status when the child exited
    // normally, false when it is still running or ended by a signal (status is then -1).
    bool WaitExit(double timeout, int &status);
    std::string StderrText() const;

private:
    pid_t Pid = -1;
    int ExitStatus = -1;
    bool Ended = false;
    std::string StderrPath;
};

// A top-level window's position and size on the screen.
struct Geometry {
    unsigned long Id = 0;
    int X = 0, Y = 0, W = 0, H = 0;
};

// Looks for a viewable top-level window titled exactly title, waiting up to timeout seconds.
bool FindWindow(const std::string &title, Geometry &g, double timeout = 5.0);
// Reads the window's current geometry again; false once it is gone or unmapped.
bool Locate(Geometry &g);

// A rectangle of the whole screen in screen coordinates, as it is now.
xtest::Image GrabScreen(int x, int y, int w, int h);

// Runs xdotool with a formatted command line, e.g. Xdo("mousemove %d %d click 1", x, y).
int Xdo(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace guitest
