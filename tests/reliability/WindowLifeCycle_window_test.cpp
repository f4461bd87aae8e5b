// The module window's life cycle on a real X server: shown and closed with a real click on
// its "X" button a hundred times while blocks run, made and closed before Initialise as well as after,
// and the module destroyed while its window is hidden, the window after it. Nothing may
// crash, leak (the sanitizer build's LeakSanitizer checks at exit) or change the process
// locale, and the patch text must stay in the classic format throughout.
#include <clocale>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/TavrinPluginGUI.h"
#include "module/gremmel.h"
#include "support/TestHost.h"
#include "support/XTest.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <FL/Fl.H>
#include <FL/x.H>

namespace {

bool Mapped(Fl_Window *w) {
    if (!w->shown()) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(fl_display, fl_xid(w), &a) && a.map_state == IsViewable;
}

// Runs blocks (or, before Initialise, bare event-loop passes) until cond holds or
// three seconds have passed.
template <typename Cond>
bool RunUntil(gremmel &m, bool Initialised, Cond cond) {
    for (int n = 0; n < 30000 && !cond(); ++n) {
        if (Initialised)
            m.Execute();
        else
            Fl::wait(0.0001);
    }
    return cond();
}

// Presses and releases the hide button through the X server. (No --sync: xdotool waits
// for a pointer that is already in place to move.)
void PressHide(TavrinPluginGUI *w) {
    int x = 0, y = 0;
    xtest::ScreenOrigin(w, x, y);
    ASSERT_EQ(0, xtest::Xdotool("mousemove " + std::to_string(x + 10) + " " + std::to_string(y + 10) +
                                " mousedown 1 mouseup 1"));
}

void OpenAndClose(gremmel &m, TavrinPluginGUI *w, bool Initialised) {
    w->show();
    ASSERT_TRUE(RunUntil(m, Initialised, [w] { return Mapped(w); })) << "the window did not come up";
    // A few blocks with the window up: their toolkit passes draw it.
    for (int n = 0; Initialised && n < 5; ++n) m.Execute();
    PressHide(w);
    ASSERT_TRUE(RunUntil(m, Initialised, [w] { return !w->shown(); })) << "the X button did not close it";
}

class WindowLifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        // A locale that would show if anything took it from the environment.
        setenv("LC_ALL", "C.UTF-8", 1);
        // Opening the display is the host's act, and the toolkit then sets LC_CTYPE from
        // the environment; from there on nothing may change the locale.
        ASSERT_TRUE(xtest::OpenDisplay());
        Locale = std::setlocale(LC_ALL, nullptr);
        Global = std::locale().name();
    }
    void TearDown() override {
        EXPECT_EQ(Locale, std::setlocale(LC_ALL, nullptr));
        EXPECT_EQ(Global, std::locale().name());
    }
    std::string Locale, Global;
};

}  // namespace

TEST_F(WindowLifeCycle, HundredOpensAndClosesWhileBlocksRun) {
    const HostInfo host = TestHost();
    gremmel *m = new gremmel;
    m->Initialise(&host);
    TavrinPluginGUI *w = m->CreateGUI();
    ASSERT_FALSE(w->shown());

    ASSERT_TRUE(xtest::ShowAndWait(w));
    // The black panel shows just inside the window's frame, below the drag bar.
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(w, 3, 21), xtest::Rgb{0, 0, 0}, 8));
    PressHide(w);
    ASSERT_TRUE(RunUntil(*m, true, [w] { return !w->shown(); }));

    for (int n = 1; n < 100; ++n) {
        // The commands run between blocks with the window up, as its buttons would.
        if (n % 7 == 0) m->Push();
        if (n % 11 == 0) m->Clear();
        OpenAndClose(*m, w, true);
        if (HasFatalFailure()) return;
    }
    std::ostringstream text;
    m->StreamOut(text);
    EXPECT_EQ(0u, text.str().find("2  0.5 ")) << text.str();

    // The host destroys the module with its window hidden, then the window.
    delete m;
    for (int n = 0; n < 10; ++n) Fl::check();
    delete w;
    Fl::check();
}

TEST_F(WindowLifeCycle, ClosedBeforeAndAfterInitialise) {
    const HostInfo host = TestHost();
    gremmel *m = new gremmel;
    TavrinPluginGUI *w = m->CreateGUI();
    OpenAndClose(*m, w, false);
    if (HasFatalFailure()) return;

    m->Initialise(&host);
    for (int n = 0; n < 10; ++n) m->Execute();
    OpenAndClose(*m, w, true);
    if (HasFatalFailure()) return;

    delete m;
    delete w;
}

TEST_F(WindowLifeCycle, WindowDestroyedWhileShownThenModule) {
    const HostInfo host = TestHost();
    gremmel *m = new gremmel;
    m->Initialise(&host);
    TavrinPluginGUI *w = m->CreateGUI();
    ASSERT_TRUE(xtest::ShowAndWait(w));
    for (int n = 0; n < 10; ++n) m->Execute();
    delete w;
    Fl::check();
    delete m;
}
