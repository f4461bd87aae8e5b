/*
 * Finds another process's window by asking the X server for the root window's children and
 * comparing titles. FindWindow polls until a match is viewable, and Locate fills in its geometry.
 * Both work on FLTK's fl_display, so Locate called alone needs the display to be open already.
 */
#include "support/GuiTest.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>

namespace guitest {

static bool Title(Window w, std::string &title) {
    char *name = nullptr;
    if (!XFetchName(fl_display, w, &name) || !name) return false;
    title = name;
    XFree(name);
    return true;
}

bool Locate(Geometry &g) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(fl_display, g.Id, &a) || a.map_state != IsViewable) return false;
    Window child;
    // The window's own x and y are relative to its parent, so its corner is translated to root
    // coordinates.
    XTranslateCoordinates(fl_display, g.Id, a.root, 0, 0, &g.X, &g.Y, &child);
    g.W = a.width;
    g.H = a.height;
    return true;
}

bool FindWindow(const std::string &title, Geometry &g, double timeout) {
    if (!xtest::OpenDisplay()) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    do {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        XSync(fl_display, False);
        if (XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &kids, &n)) {
            bool found = false;
            for (unsigned i = 0; i < n && !found; ++i) {
                std::string t;
                // g.Id is overwritten even when no window matches.
                g.Id = kids[i];
                found = Title(kids[i], t) && t == title && Locate(g);
            }
            if (kids) XFree(kids);
            if (found) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int Xdo(const char *format, ...) {
    char args[512];
    va_list ap;
    va_start(ap, format);
    // A command line longer than 511 characters is cut off here.
    std::vsnprintf(args, sizeof args, format, ap);
    va_end(ap);
    return xtest::Xdotool(args);
}

}  // namespace guitest
