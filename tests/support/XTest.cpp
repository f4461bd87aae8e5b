/*
 * Drives real FLTK windows on an X server and reads the result back as pixels. ShowAndWait opens
 * the display, maps the window and runs the event loop until no drawing is left; later changes
 * need a Flush before a Grab, which sees only what the server has drawn. The grabs share one path:
 * cut the rectangle to its bounds, fetch it with XGetImage, scale each pixel to 0..255 components.
 * Input goes through xdotool, to be picked up when the loop next runs, or straight into a widget's
 * handle().
 */
#include "XTest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <sys/wait.h>

namespace xtest {

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb ToRgb(Fl_Color c) {
    uchar r, g, b;
    Fl::get_color(c, r, g, b);
    return Rgb{r, g, b};
}

Fl_Color ToFl(Rgb c) { return fl_rgb_color(uchar(c.r), uchar(c.g), uchar(c.b)); }

bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

testing::AssertionResult ColorNear(Rgb actual, Rgb expected, int tol) {
    if (Near(actual, expected, tol)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "colour " << actual << " is not within " << tol << " of " << expected;
}

int Image::Count(Rgb c, int tol) const {
    int n = 0;
    for (const Rgb &p : Pixels) n += Near(p, c, tol);
    return n;
}

bool Image::HasNear(int x, int y, int radius, Rgb c, int tol) const {
    // The square is clipped to the image because At does no bounds check.
    for (int j = std::max(0, y - radius); j <= std::min(Height - 1, y + radius); ++j)
        for (int i = std::max(0, x - radius); i <= std::min(Width - 1, x + radius); ++i)
            if (Near(At(i, j), c, tol)) return true;
    return false;
}

bool Image::SavePpm(const std::string &path) const {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", Width, Height);
    for (const Rgb &p : Pixels) {
        const unsigned char px[3] = {uchar(p.r), uchar(p.g), uchar(p.b)};
        std::fwrite(px, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

bool OpenDisplay() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "xtest: DISPLAY is not set; window tests need an X server\n");
        return false;
    }
    fl_open_display();
    return fl_display != nullptr;
}

bool WaitUntil(const std::function<bool()> &cond, double timeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Fl::wait(0.005);
    }
    return true;
}

static bool Viewable(Fl_Window *win) {
    // shown() comes first: before show() the window has no X id to ask about.
    if (!win->shown()) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(fl_display, fl_xid(win), &a) && a.map_state == IsViewable;
}

void Flush() {
    // Two rounds: the first drawing can itself produce exposures that need a second pass.
    for (int i = 0; i < 2; ++i) {
        Fl::flush();
        XSync(fl_display, False);
        Fl::check();
    }
}

bool ShowAndWait(Fl_Window *win, double timeout) {
    if (!OpenDisplay()) return false;
    win->show();
    if (!WaitUntil([win] { return Viewable(win); }, timeout)) return false;
    // This second wait gets a full timeout of its own, so the call can take about twice the
    // timeout given.
    const bool drawn = WaitUntil(
        [win] {
            Flush();
            return win->damage() == 0 && XPending(fl_display) == 0;
        },
        timeout);
    Flush();
    return drawn;
}

// Position of the mask's lowest set bit: 0xff00 gives 8. A zero mask gives 0 instead of looping
// for ever.
static int MaskShift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales a channel of any width to 0..255. With mask 0xf800 the maximum is 31, so a stored 16
// becomes 16 * 255 / 31 = 131.
static int MaskComponent(unsigned long pixel, unsigned long mask) {
    const unsigned long v = (pixel & mask) >> MaskShift(mask);
    const unsigned long max = mask >> MaskShift(mask);
    return max ? int(v * 255 / max) : 0;
}

static Image GrabDrawable(Display *display, Window d, int x, int y, int w, int h) {
    Image img;
    XSync(display, False);
    XImage *xi = XGetImage(display, d, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!xi) return img;
    img.Width = w;
    img.Height = h;
    img.Pixels.reserve(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(xi, i, j);
            img.Pixels.push_back(
                Rgb{MaskComponent(p, xi->red_mask), MaskComponent(p, xi->green_mask), MaskComponent(p, xi->blue_mask)});
        }
    XDestroyImage(xi);
    return img;
}

// Cuts the rectangle to 0..W by 0..H, moving the origin when it starts outside: x = -5, w = 20
// becomes x = 0, w = 15. A rectangle wholly outside ends with a width or height of zero or less,
// which callers must test for.
static void CutTo(int W, int H, int &x, int &y, int &w, int &h) {
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > W) w = W - x;
    if (y + h > H) h = H - y;
}

Image Grab(Fl_Window *win, int x, int y, int w, int h) {
    CutTo(win->w(), win->h(), x, y, w, h);
    if (w <= 0 || h <= 0 || !win->shown()) return Image();
    return GrabDrawable(fl_display, fl_xid(win), x, y, w, h);
}

Image GrabScreen(Display *display, int x, int y, int w, int h) {
    const int Screen = DefaultScreen(display);
    CutTo(DisplayWidth(display, Screen), DisplayHeight(display, Screen), x, y, w, h);
    if (w <= 0 || h <= 0) return Image();
    return GrabDrawable(display, RootWindow(display, Screen), x, y, w, h);
}

Image GrabScreen(int x, int y, int w, int h) {
    if (!OpenDisplay()) return Image();
    return GrabScreen(fl_display, x, y, w, h);
}

Image Grab(Fl_Window *win) { return Grab(win, 0, 0, win->w(), win->h()); }

Rgb PixelAt(Fl_Window *win, int x, int y) {
    const Image img = Grab(win, x, y, 1, 1);
    // With nothing to read the answer is -1 in each component, which equals no real colour in an
    // exact comparison.
    return img.Pixels.empty() ? Rgb{-1, -1, -1} : img.Pixels[0];
}

void Paint(Fl_Window *win, int x, int y, int w, int h, Rgb c) {
    win->make_current();
    fl_color(uchar(c.r), uchar(c.g), uchar(c.b));
    fl_rectf(x, y, w, h);
    XSync(fl_display, False);
}

void ScreenOrigin(Fl_Window *win, int &x, int &y) {
    Window child;
    XSync(fl_display, False);
    XTranslateCoordinates(fl_display, fl_xid(win), RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
}

int Xdotool(const std::string &args) {
    if (fl_display) XSync(fl_display, False);
    const int rc = std::system(("xdotool " + args).c_str());
    // The shell's exit status; -1 when it could not be started or was ended by a signal.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

static int CountedEvent = 0, DeliveredCount = 0;

void CountDelivered(int event) {
    CountedEvent = event;
    DeliveredCount = 0;
    // The dispatch hook is a plain function pointer, so the lambda cannot capture and the counters
    // sit at file level. It passes the event on through Fl::handle_, since Fl::handle would call
    // the hook again.
    Fl::event_dispatch([](int e, Fl_Window *w) {
        if (e == CountedEvent) ++DeliveredCount;
        return Fl::handle_(e, w);
    });
}

int Delivered() { return DeliveredCount; }

int SendMouse(Fl_Widget *w, int event, int x, int y) {
    int xr = x, yr = y;
    // Each window's position is relative to its parent, and the outermost one's to the screen, so
    // the sum is the root position. Event (3, 4) in a subwindow at (10, 20) of a window at (100,
    // 50) gives (113, 74).
    for (Fl_Window *win = w->window(); win; win = win->window()) {
        xr += win->x();
        yr += win->y();
    }
    return SendMouse(w, event, x, y, xr, yr);
}

int SendMouse(Fl_Widget *w, int event, int x, int y, int xRoot, int yRoot) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = xRoot;
    Fl::e_y_root = yRoot;
    return w->handle(event);
}

}  // namespace xtest
