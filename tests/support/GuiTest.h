// Helpers for tests that drive another process's window on this test's X server (the
// process itself is a ChildProcess): find a top-level window by its title, read its place
// on the screen and send it real input. Reading the screen back is xtest::GrabScreen. They
// complement XTest.h, whose helpers work on the test's own FLTK windows.
#pragma once

#include <string>

#include "support/XTest.h"

namespace guitest {

// A top-level window's position and size on the screen.
struct Geometry {
    unsigned long Id = 0;
    int X = 0, Y = 0, W = 0, H = 0;
};

// Looks for a viewable top-level window titled exactly title, waiting up to timeout seconds.
bool FindWindow(const std::string &title, Geometry &g, double timeout = 5.0);
// Reads the window's current geometry again; false once it is gone or unmapped.
bool Locate(Geometry &g);

// Runs xdotool with a formatted command line, e.g. Xdo("mousemove %d %d click 1", x, y).
int Xdo(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace guitest
