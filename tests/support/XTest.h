// Helpers for window tests. Window tests run on the private X server that xvfb-run.sh starts
// (DISPLAY is set, no window manager: windows sit exactly where they are put). These helpers
// show a real FLTK window and wait, with a bounded wait, until it is on screen and drawn;
// read its pixels back from the X server; compare colours with a tolerance; and send input,
// either as real X events through xdotool or straight to a widget's handle().
//
// Typical use:
//   Fl_Window win(100, 100, 200, 50);  ...  win.end();
//   ASSERT_TRUE(xtest::ShowAndWait(&win));
//   EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(&win, 10, 10), xtest::Rgb{255, 0, 0}, 0));
//   widget->value(1);  xtest::Flush();   // draw what is damaged, then read again
//
// Include gtest (or this header) before <FL/fl_draw.H> or <FL/x.H>: those pull in Xlib, whose
// macros None and Bool break gtest's own headers.
//
// Everything runs on the test's thread; nothing here owns the windows passed in.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

class Fl_Widget;
class Fl_Window;
struct _XDisplay;  // Xlib's Display

namespace xtest {

// A colour as 0..255 components.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};
std::ostream &operator<<(std::ostream &os, const Rgb &c);

// The components FLTK gives an indexed or RGB colour (Fl::get_color).
Rgb ToRgb(Fl_Color c);
// FLTK's RGB colour value for the components.
Fl_Color ToFl(Rgb c);

// True when every component differs by at most tol.
bool Near(Rgb a, Rgb b, int tol = 0);
// The same as a gtest assertion result, naming both colours on failure.
testing::AssertionResult ColorNear(Rgb actual, Rgb expected, int tol = 0);

// A block of pixels read back from the screen; (0, 0) is its top-left corner.
struct Image {
    int Width = 0, Height = 0;
    std::vector<Rgb> Pixels;  // row by row

    Rgb At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    // Number of pixels within tol of c.
    int Count(Rgb c, int tol = 0) const;
    // Whether a pixel within tol of c lies at most radius pixels (on each axis) from (x, y):
    // a position check that forgives the rasteriser a pixel.
    bool HasNear(int x, int y, int radius, Rgb c, int tol = 0) const;
    // Writes a binary PPM, handy for looking at a failing case.
    bool SavePpm(const std::string &path) const;
};

// Opens the FLTK display; fails (false, with a message on stderr) when there is no X server.
bool OpenDisplay();

// Runs the event loop until cond() holds or timeout seconds have passed; returns cond().
bool WaitUntil(const std::function<bool()> &cond, double timeout = 3.0);

// Shows win and waits until it is mapped and has no drawing left to do.
bool ShowAndWait(Fl_Window *win, double timeout = 3.0);

// Draws whatever is damaged, waits until the X server has done it, and handles the
// events that produced (exposures, configure notifications).
void Flush();

// Reads back a rectangle of win, in window coordinates, as it is on the screen now (after a
// Flush). The rectangle is cut to the window.
Image Grab(Fl_Window *win, int x, int y, int w, int h);
Image Grab(Fl_Window *win);
Rgb PixelAt(Fl_Window *win, int x, int y);
// Reads back a rectangle of the whole screen, in screen coordinates: what a person sees,
// whichever window is on top. (A window's own read-back is undefined where it is covered.)
Image GrabScreen(int x, int y, int w, int h);
// The same through another connection to the X server than the toolkit's (a test that
// hosts a plug-in UI opens its own).
Image GrabScreen(_XDisplay *display, int x, int y, int w, int h);

// Paints a rectangle straight onto win's on-screen image, behind the toolkit's back: a later
// read shows whether a repaint touched it. Meant for single-buffered windows.
void Paint(Fl_Window *win, int x, int y, int w, int h, Rgb c);

// Where the X server has win's top-left corner on the screen.
void ScreenOrigin(Fl_Window *win, int &x, int &y);

// Runs `xdotool <args>` on this test's display, once the toolkit's requests (if it has a
// display open) have reached the server; returns its exit status. The events queue up
// until the event loop runs (WaitUntil). Send a press, each move and the release as separate
// calls with a WaitUntil in between: FLTK folds all motion that arrives in one batch into a
// single move after the batch, so a drag sent in one call reaches the widget as no drag.
int Xdotool(const std::string &args);

// From now on counts the events of one kind (FL_RELEASE, FL_KEYUP, ...) that the toolkit
// delivers to any window, through Fl::event_dispatch, so a test knows when its real input
// is through; Fl::event_dispatch(nullptr) stops it. Delivered() is the count so far.
void CountDelivered(int event);
int Delivered();

// Sets the event coordinates (window and screen) and calls w->handle(event), the way the
// toolkit delivers a mouse event; returns what handle returned. When the screen position is
// left out it is derived from the window position.
int SendMouse(Fl_Widget *w, int event, int x, int y);
int SendMouse(Fl_Widget *w, int event, int x, int y, int xRoot, int yRoot);

}  // namespace xtest
