#include "support/GuiTest.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>

namespace guitest {

ChildProcess::ChildProcess(const std::string &program, unsigned long limitBytes) {
    char path[] = "/tmp/gremmel-child-stderr-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    StderrPath = path;
    std::fflush(nullptr);
    Pid = fork();
    if (Pid == 0) {
        dup2(fd, 2);
        if (limitBytes) {
            rlimit r{limitBytes, limitBytes};
            setrlimit(RLIMIT_AS, &r);
        }
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fd);
}

ChildProcess::~ChildProcess() {
    if (Pid > 0 && !Ended) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
    if (!StderrPath.empty()) unlink(StderrPath.c_str());
}

bool ChildProcess::Running() {
    if (Pid <= 0 || Ended) return false;
    int st = 0;
    if (waitpid(Pid, &st, WNOHANG) != Pid) return true;
    Ended = true;
    ExitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return false;
}

bool ChildProcess::WaitExit(double timeout, int &status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = Ended ? ExitStatus : -1;
    return Ended && ExitStatus >= 0;
}

std::string ChildProcess::StderrText() const {
    std::ifstream f(StderrPath);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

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

// One colour component of a TrueColor pixel, scaled to 0..255.
static int Component(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) mask >>= 1, ++shift;
    return int(((pixel >> shift) & mask) * 255 / mask);
}

xtest::Image GrabScreen(int x, int y, int w, int h) {
    xtest::Image img;
    XSync(fl_display, False);
    XImage *xi =
        XGetImage(fl_display, RootWindow(fl_display, fl_screen), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!xi) return img;
    img.Width = w;
    img.Height = h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(xi, i, j);
            img.Pixels.push_back(
                xtest::Rgb{Component(p, xi->red_mask), Component(p, xi->green_mask), Component(p, xi->blue_mask)});
        }
    XDestroyImage(xi);
    return img;
}

int Xdo(const char *format, ...) {
    char args[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(args, sizeof args, format, ap);
    va_end(ap);
    return xtest::Xdotool(args);
}

}  // namespace guitest
