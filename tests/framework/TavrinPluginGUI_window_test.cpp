// The window base on a real X server: its frame (drag bar, hide button, border, focus
// boxes), the value-changed drawing hook, hiding with "X", and destruction while shown.
#include <cstring>
#include <iosfwd>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "framework/TavrinPlugin.h"
#include "framework/TavrinPluginGUI.h"
#include "support/StubModule.h"
#include "support/XTest.h"
#include "widgets/Fl_DragBar.H"

namespace {

class StubPlugin : public StubModule {
public:
    StubPlugin() { Info.Name = "Stub module"; }
};

// A derived window with one control; UpdateValues paints that control red, so a frame shows
// whether the hook ran before the drawing.
class ProbeWindow : public TavrinPluginGUI {
public:
    ProbeWindow(int w, int h, StubPlugin *p) : TavrinPluginGUI(w, h, p), Plugin(p) {
        OpenAtDerivedConstructor = Fl_Group::current();
        Control = new Fl_Button(40, 40, 60, 20, "probe");
        Control->type(FL_TOGGLE_BUTTON);
        Control->box(FL_FLAT_BOX);
        Control->color(FL_GRAY);
        end();
    }
    void UpdateValues() override {
        ++Updates;
        Control->color(FL_RED);
    }
    TavrinPlugin *GetPlugin() override { return Plugin; }

    StubPlugin *Plugin;
    Fl_Button *Control;
    Fl_Group *OpenAtDerivedConstructor;
    int Updates = 0;
};

void Redraw(Fl_Window *w) {
    w->redraw();
    xtest::Flush();
}

TEST(TavrinPluginGUI, BuildsABorderlessFrameWithDragBarAndHideButton) {
    Fl::visible_focus(1);
    StubPlugin plugin;
    ProbeWindow win(223, 242, &plugin);

    EXPECT_STREQ(win.label(), "PluginGUI");
    EXPECT_EQ(win.x(), 100);
    EXPECT_EQ(win.y(), 100);
    EXPECT_EQ(win.w(), 223);
    EXPECT_EQ(win.h(), 242);
    EXPECT_EQ(win.border(), 0);
    EXPECT_EQ(win.box(), FL_THIN_UP_BOX);
    EXPECT_EQ(Fl::visible_focus(), 0);

    // The base leaves itself open so the derived widgets land in it, after its own two.
    EXPECT_EQ(win.OpenAtDerivedConstructor, &win);
    EXPECT_EQ(Fl_Group::current(), nullptr);
    ASSERT_EQ(win.children(), 3);
    EXPECT_EQ(win.child(0), win.DragBar);
    EXPECT_EQ(win.child(1), win.HideButton);
    EXPECT_EQ(win.child(2), win.Control);

    const Fl_DragBar *bar = win.DragBar;
    EXPECT_EQ(bar->x(), 0);
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(bar->w(), 223);
    EXPECT_EQ(bar->h(), 20);
    EXPECT_EQ(bar->Type, 0);
    // The toolkit keeps only the pointer: the text must outlive changes to the module's name.
    plugin.Info.Name = std::string(200, 'z');
    EXPECT_STREQ(bar->label(), "Stub module");

    const Fl_Button *x = win.HideButton;
    EXPECT_EQ(x->x(), 2);
    EXPECT_EQ(x->y(), 2);
    EXPECT_EQ(x->w(), 18);
    EXPECT_EQ(x->h(), 16);
    EXPECT_STREQ(x->label(), "X");
    EXPECT_EQ(x->labeltype(), FL_ENGRAVED_LABEL);
    EXPECT_EQ(x->box(), FL_NO_BOX);
}

TEST(TavrinPluginGUI, ReadsValuesBackBeforeDrawingOncePerChange) {
    StubPlugin plugin;
    ProbeWindow win(160, 100, &plugin);
    EXPECT_EQ(win.Updates, 0);

    ASSERT_TRUE(xtest::ShowAndWait(&win));
    EXPECT_EQ(win.Updates, 1);
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(&win, 45, 45), xtest::ToRgb(FL_RED)));

    Redraw(&win);
    EXPECT_EQ(win.Updates, 1);

    plugin.SetValueChanged(true);
    Redraw(&win);
    Redraw(&win);
    EXPECT_EQ(win.Updates, 2);
}

TEST(TavrinPluginGUI, HideButtonHidesAndShowingGivesTheSameWindowBack) {
    StubPlugin plugin;
    ProbeWindow win(160, 100, &plugin);
    ASSERT_TRUE(xtest::ShowAndWait(&win));
    win.Control->value(1);

    // A real click on the "X" at (2, 2) 18 x 16.
    int sx, sy;
    xtest::ScreenOrigin(&win, sx, sy);
    ASSERT_EQ(xtest::Xdotool("mousemove " + std::to_string(sx + 10) + " " + std::to_string(sy + 9) + " click 1"), 0);
    EXPECT_TRUE(xtest::WaitUntil([&] { return !win.shown(); }));

    ASSERT_TRUE(xtest::ShowAndWait(&win));
    ASSERT_EQ(win.children(), 3);
    EXPECT_EQ(win.child(2), win.Control);
    EXPECT_EQ(win.Control->value(), 1);
    EXPECT_EQ(win.Updates, 1);
}

TEST(TavrinPluginGUI, FocusBoxesStayOffInEveryWindowOnceOneIsBuilt) {
    ASSERT_TRUE(xtest::OpenDisplay());
    Fl::visible_focus(1);
    Fl_Window other(400, 100, 120, 60);
    Fl_Button *button = new Fl_Button(10, 10, 100, 40, "focus");
    other.end();
    ASSERT_TRUE(xtest::ShowAndWait(&other));
    const xtest::Image unfocused = xtest::Grab(&other);

    Fl::focus(button);
    Redraw(&other);
    ASSERT_NE(xtest::Grab(&other).Pixels, unfocused.Pixels) << "a focus box should show before";

    StubPlugin plugin;
    ProbeWindow win(160, 100, &plugin);
    EXPECT_EQ(Fl::visible_focus(), 0);
    Redraw(&other);
    EXPECT_EQ(Fl::focus(), button);
    EXPECT_EQ(xtest::Grab(&other).Pixels, unfocused.Pixels);
}

TEST(TavrinPluginGUI, DestroyingAShownDamagedWindowNeverReachesTheDerivedPart) {
    StubPlugin plugin;
    ProbeWindow *win = new ProbeWindow(160, 100, &plugin);
    ASSERT_TRUE(xtest::ShowAndWait(win));
    // Pending damage and a pending change: a draw during the base's destructor would call
    // the pure GetPlugin and abort the process.
    plugin.SetValueChanged(true);
    win->redraw();
    delete win;
    EXPECT_TRUE(plugin.ValueChanged());
}

}  // namespace
