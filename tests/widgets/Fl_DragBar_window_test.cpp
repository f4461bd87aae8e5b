// The drag bar on a real window: what its grip and label look like, and how dragging it
// moves the window or the group that holds it.
#include <memory>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "support/XTest.h"
#include "widgets/Fl_DragBar.H"

using xtest::Rgb;

namespace {

const Rgb Face{200, 30, 100};
const Rgb Light{255, 94, 164};
const Rgb Dark{136, 0, 36};
const Rgb Back{40, 40, 40};

// A window of a plain dark colour holding one bar at (BX, BY).
struct BarWindow {
    static constexpr int BX = 30, BY = 20;
    std::unique_ptr<Fl_Window> Win;
    Fl_DragBar *Bar;

    BarWindow(int w, int h, int type, const char *label = nullptr) {
        Win = std::make_unique<Fl_Window>(100, 100, w + 2 * BX, h + 2 * BY);
        Win->clear_border();
        Win->color(xtest::ToFl(Back));
        Bar = new Fl_DragBar(BX, BY, w, h, label);
        Bar->type(type);
        Bar->color(xtest::ToFl(Face));
        Bar->labelsize(10);
        Win->end();
    }
};

// Pixels of colour c in one row (or column) of img, from a to b inclusive.
int CountRow(const xtest::Image &img, int y, int a, int b, Rgb c) {
    int n = 0;
    for (int x = a; x <= b; ++x) n += img.At(x, y) == c;
    return n;
}
int CountColumn(const xtest::Image &img, int x, int a, int b, Rgb c) {
    int n = 0;
    for (int y = a; y <= b; ++y) n += img.At(x, y) == c;
    return n;
}

// Pixels of a white label, smoothed or not: none of the bar's own colours is that green.
int CountText(const xtest::Image &img) {
    int n = 0;
    for (const Rgb &p : img.Pixels) n += p.g > 150;
    return n;
}

TEST(DragBarDraw, HorizontalGripHasLightAndDarkRowsInTheShiftedShades) {
    BarWindow bw(200, 20, 1);
    ASSERT_TRUE(xtest::ShowAndWait(bw.Win.get()));
    const xtest::Image img = xtest::Grab(bw.Win.get());
    const int x = BarWindow::BX, y = BarWindow::BY;

    for (int dy = 0; dy < 20; ++dy) {
        const bool ridge = dy == 4 || dy == 7 || dy == 10 || dy == 13;
        const bool shadow = dy == 5 || dy == 8 || dy == 11 || dy == 14;
        // Dashed lines: most of the span carries the shade, never the wrong one.
        const int light = CountRow(img, y + dy, x + 5, x + 195, Light);
        const int dark = CountRow(img, y + dy, x + 5, x + 195, Dark);
        if (ridge) {
            EXPECT_GT(light, 100) << "row y+" << dy;
        } else {
            EXPECT_EQ(light, 0) << "row y+" << dy;
        }
        if (shadow) {
            EXPECT_GT(dark, 100) << "row y+" << dy;
        } else {
            EXPECT_EQ(dark, 0) << "row y+" << dy;
        }
    }
    // The ridges run from x+5 to x+195 and no further.
    for (int dy : {4, 5, 13, 14}) {
        EXPECT_EQ(CountRow(img, y + dy, 0, x + 4, Light) + CountRow(img, y + dy, 0, x + 4, Dark), 0);
        EXPECT_EQ(CountRow(img, y + dy, x + 196, img.Width - 1, Light) +
                      CountRow(img, y + dy, x + 196, img.Width - 1, Dark),
                  0);
    }
    EXPECT_TRUE(xtest::ColorNear(img.At(x + 5, y + 4), Light));
    EXPECT_TRUE(xtest::ColorNear(img.At(x + 5, y + 5), Dark));
}

TEST(DragBarDraw, SquareBarCountsAsVerticalAndDrawsColumnsButNoLabel) {
    BarWindow bw(20, 20, 3, "Label");
    bw.Bar->labelcolor(FL_WHITE);
    ASSERT_TRUE(xtest::ShowAndWait(bw.Win.get()));
    const xtest::Image img = xtest::Grab(bw.Win.get());
    const int x = BarWindow::BX, y = BarWindow::BY;

    for (int dx = 0; dx < 20; ++dx) {
        const bool ridge = dx == 4 || dx == 7 || dx == 10 || dx == 13;
        const bool shadow = dx == 5 || dx == 8 || dx == 11 || dx == 14;
        const int light = CountColumn(img, x + dx, y + 5, y + 15, Light);
        const int dark = CountColumn(img, x + dx, y + 5, y + 15, Dark);
        EXPECT_EQ(light > 0, ridge) << "column x+" << dx;
        EXPECT_EQ(dark > 0, shadow) << "column x+" << dx;
    }
    EXPECT_EQ(img.Count(Face), 0) << "a vertical bar paints no label backing";
    EXPECT_EQ(CountText(img), 0) << "a vertical bar draws no label";
}

// Which types draw ridges, and that the label patch and label follow the orientation alone.
TEST(DragBarDraw, TypeSelectsRidgesAndOrientationSelectsLabel) {
    struct Case {
        int type;
        bool ridges;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false},
                         Case{9, false}}) {
        for (const bool horizontal : {true, false}) {
            BarWindow bw(horizontal ? 200 : 20, horizontal ? 20 : 120, c.type, "Twelve chars");
            bw.Bar->labelcolor(FL_WHITE);
            ASSERT_TRUE(xtest::ShowAndWait(bw.Win.get()));
            const xtest::Image img = xtest::Grab(bw.Win.get());
            SCOPED_TRACE("type " + std::to_string(c.type) + (horizontal ? " horizontal" : " vertical"));
            EXPECT_EQ(img.Count(Light) > 0, c.ridges);
            EXPECT_EQ(img.Count(Dark) > 0, c.ridges);
            EXPECT_EQ(img.Count(Face) > 0, horizontal);
            EXPECT_EQ(CountText(img) > 0, horizontal);
            // Nothing is drawn outside the bar: its box is FL_NO_BOX and the label sits inside.
            const xtest::Image left = xtest::Grab(bw.Win.get(), 0, 0, BarWindow::BX, img.Height);
            EXPECT_EQ(left.Count(Back), left.Width * left.Height);
        }
    }
}

// The backing patch is half of (font size x characters) wide, centred or kept 5 px off the
// right end, from y+2 down to y+h-3.
TEST(DragBarDraw, LabelBackingPositionAndWidth) {
    struct Case {
        const char *label;
        Fl_Align align;
        int left, width;  // relative to the bar's x
    };
    for (const Case c : {Case{"Twelve chars", FL_ALIGN_CENTER, 70, 60},
                         Case{"Twelve chars", FL_ALIGN_RIGHT | FL_ALIGN_INSIDE, 135, 60},
                         Case{"Odd", FL_ALIGN_CENTER, 92, 15}, Case{nullptr, FL_ALIGN_CENTER, 0, 0}}) {
        BarWindow bw(200, 20, 1, c.label);
        bw.Bar->align(c.align);
        ASSERT_TRUE(xtest::ShowAndWait(bw.Win.get()));
        const xtest::Image img = xtest::Grab(bw.Win.get());
        const int x = BarWindow::BX, y = BarWindow::BY;
        SCOPED_TRACE(c.label ? c.label : "(no label)");

        // Row y+3 lies above the text and between the ridges: only the patch shows there.
        int first = -1, last = -1;
        for (int i = 0; i < img.Width; ++i)
            if (img.At(i, y + 3) == Face) {
                if (first < 0) first = i;
                last = i;
            }
        if (c.width == 0) {
            EXPECT_EQ(first, -1);
            EXPECT_GT(CountRow(img, y + 4, x + 5, x + 195, Light), 100);
            continue;
        }
        EXPECT_EQ(first, x + c.left);
        EXPECT_EQ(last - first + 1, c.width);
        EXPECT_EQ(CountRow(img, y + 3, first, last, Face), c.width) << "the patch is solid";
        EXPECT_EQ(img.At(x + c.left, y + 2), Face);
        EXPECT_EQ(img.At(x + c.left, y + 17), Face);
        EXPECT_NE(img.At(x + c.left, y + 1), Face);
        EXPECT_NE(img.At(x + c.left, y + 18), Face);
        // The ridges stop at the patch and go on beyond it.
        EXPECT_EQ(CountRow(img, y + 4, first, last, Light), 0);
        EXPECT_GT(CountRow(img, y + 4, x + 5, first - 1, Light) + CountRow(img, y + 4, last + 1, x + 195, Light), 0);
    }
}

TEST(DragBarDraw, ShadesClampAtTheEndsOfTheRange) {
    BarWindow bw(200, 20, 1);
    bw.Bar->color(fl_rgb_color(250, 64, 0));
    ASSERT_TRUE(xtest::ShowAndWait(bw.Win.get()));
    const xtest::Image img = xtest::Grab(bw.Win.get());
    EXPECT_GT(CountRow(img, BarWindow::BY + 4, 0, img.Width - 1, Rgb{255, 128, 64}), 100);
    EXPECT_GT(CountRow(img, BarWindow::BY + 5, 0, img.Width - 1, Rgb{186, 0, 0}), 100);
}

// A bar inside a group inside a window, for the event tests.
struct Nest {
    std::unique_ptr<Fl_Window> Win;
    Fl_Group *Group;
    Fl_DragBar *Bar;
    int Callbacks = 0;

    Nest(int type, int wx = 300, int wy = 200) {
        Win = std::make_unique<Fl_Window>(wx, wy, 300, 200);
        Win->clear_border();
        Win->color(xtest::ToFl(Back));
        Group = new Fl_Group(50, 40, 120, 80);
        Group->box(FL_FLAT_BOX);
        Group->color(FL_RED);
        Bar = new Fl_DragBar(50, 40, 120, 20, "bar");
        Bar->type(type);
        Bar->callback([](Fl_Widget *, void *n) { ++static_cast<Nest *>(n)->Callbacks; }, this);
        Group->end();
        Win->end();
    }
};

TEST(DragBarEvents, TypeDecidesWhetherTheWindowOrTheGroupMoves) {
    for (const int type : {-3, 0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE("type " + std::to_string(type));
        Nest n(type);
        ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
        EXPECT_EQ(xtest::SendMouse(n.Bar, FL_PUSH, 60, 45), 1);
        EXPECT_EQ(xtest::SendMouse(n.Bar, FL_DRAG, 85, 35), 1);
        EXPECT_EQ(xtest::SendMouse(n.Bar, FL_RELEASE, 85, 35), 1);
        EXPECT_EQ(n.Callbacks, 1);
        const bool window = type <= 1;
        EXPECT_EQ(n.Win->x(), window ? 325 : 300);
        EXPECT_EQ(n.Win->y(), window ? 190 : 200);
        EXPECT_EQ(n.Group->x(), window ? 50 : 75);
        EXPECT_EQ(n.Group->y(), window ? 40 : 30);
        EXPECT_EQ(n.Win->w(), 300);
        EXPECT_EQ(n.Win->h(), 200);
        EXPECT_EQ(n.Group->w(), 120);
        EXPECT_EQ(n.Group->h(), 80);
    }
}

// Press at screen (500, 300) on a window at (450, 280) and drag: the window keeps the grab
// point under the pointer, in screen coordinates, however far it has already moved.
TEST(DragBarEvents, WindowFollowsThePointerInScreenCoordinates) {
    Nest n(1, 450, 280);
    ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
    EXPECT_EQ(xtest::SendMouse(n.Bar, FL_PUSH, 50, 20, 500, 300), 1);
    EXPECT_EQ(n.Bar->GrabOffsetX, 50);
    EXPECT_EQ(n.Bar->GrabOffsetY, 20);

    EXPECT_EQ(xtest::SendMouse(n.Bar, FL_DRAG, 70, 30, 520, 310), 1);
    EXPECT_EQ(n.Win->x(), 470);
    EXPECT_EQ(n.Win->y(), 290);
    EXPECT_EQ(n.Win->w(), 300);
    EXPECT_EQ(n.Win->h(), 200);

    // The window has moved, so the same screen point is now elsewhere in window coordinates.
    EXPECT_EQ(xtest::SendMouse(n.Bar, FL_DRAG, 60, 30, 530, 320), 1);
    EXPECT_EQ(n.Win->x(), 480);
    EXPECT_EQ(n.Win->y(), 300);
    xtest::Flush();
    int sx, sy;
    xtest::ScreenOrigin(n.Win.get(), sx, sy);
    EXPECT_EQ(sx, 480);
    EXPECT_EQ(sy, 300);
    EXPECT_EQ(n.Callbacks, 0) << "only the release calls back";
}

TEST(DragBarEvents, DragToTheScreenCornerMovesTheWindowThere) {
    Nest n(0, 450, 280);
    ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
    xtest::SendMouse(n.Bar, FL_PUSH, 50, 20, 500, 300);
    xtest::SendMouse(n.Bar, FL_DRAG, 0, 0, 50, 20);
    EXPECT_EQ(n.Win->x(), 0);
    EXPECT_EQ(n.Win->y(), 0);
}

TEST(DragBarEvents, PressRaisesTheWindow) {
    Nest n(0, 300, 200);
    ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
    Fl_Window cover(350, 250, 200, 150);
    cover.clear_border();
    cover.color(FL_YELLOW);
    cover.end();
    ASSERT_TRUE(xtest::ShowAndWait(&cover));
    // (400, 300) on the screen lies in both windows; the later one is on top.
    auto onScreen = [] { return xtest::GrabScreen(400, 300, 1, 1).At(0, 0); };
    ASSERT_TRUE(xtest::ColorNear(onScreen(), xtest::ToRgb(FL_YELLOW)));

    xtest::SendMouse(n.Bar, FL_PUSH, 60, 45);
    xtest::SendMouse(n.Bar, FL_RELEASE, 60, 45);
    EXPECT_TRUE(xtest::WaitUntil([&] {
        xtest::Flush();
        return xtest::Near(onScreen(), xtest::ToRgb(FL_RED));
    })) << "the pressed bar's window did not come to the front";
}

// Moving a group leaves a hole in what holds it: that must be repainted, both when the
// window holds the group and when another group does.
TEST(DragBarEvents, MovingTheGroupRepaintsWhatItUncovered) {
    Nest n(3);
    ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
    ASSERT_TRUE(xtest::ColorNear(xtest::PixelAt(n.Win.get(), 60, 100), xtest::ToRgb(FL_RED)));

    xtest::SendMouse(n.Bar, FL_PUSH, 60, 45);
    xtest::SendMouse(n.Bar, FL_DRAG, 160, 105);
    EXPECT_TRUE(n.Win->damage() & FL_DAMAGE_ALL);
    xtest::Flush();
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(n.Win.get(), 60, 100), Back)) << "old place";
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(n.Win.get(), 200, 160), xtest::ToRgb(FL_RED))) << "new place";

    // One level deeper: the bar's group sits in an outer group, which is what gets redrawn.
    Fl_Window win(300, 200, 300, 200);
    Fl_Group *outer = new Fl_Group(0, 0, 300, 200);
    Fl_Group *inner = new Fl_Group(50, 40, 120, 80);
    Fl_DragBar *bar = new Fl_DragBar(50, 40, 120, 20);
    inner->end();
    outer->end();
    win.end();
    ASSERT_TRUE(xtest::ShowAndWait(&win));
    xtest::SendMouse(bar, FL_PUSH, 60, 45);
    xtest::SendMouse(bar, FL_DRAG, 70, 55);
    EXPECT_EQ(inner->x(), 60);
    EXPECT_TRUE(outer->damage() & FL_DAMAGE_ALL);
}

TEST(DragBarEvents, OnlyPressDragReleaseAndLeaveAreClaimed) {
    Nest n(3);
    ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
    struct Case {
        int event, result;
    };
    for (const Case c : {Case{FL_ENTER, 0}, Case{FL_MOVE, 0}, Case{FL_FOCUS, 0}, Case{FL_UNFOCUS, 0},
                         Case{FL_KEYDOWN, 0}, Case{FL_MOUSEWHEEL, 0}, Case{FL_SHOW, 0}, Case{FL_LEAVE, 1},
                         Case{FL_PUSH, 1}, Case{FL_DRAG, 1}, Case{FL_RELEASE, 1}})
        EXPECT_EQ(xtest::SendMouse(n.Bar, c.event, 60, 45), c.result) << "event " << c.event;
    EXPECT_EQ(n.Group->x(), 50) << "a drag without movement leaves the group in place";
}

// The whole path through the X server: real button and motion events from xdotool.
TEST(DragBarEvents, RealPointerDragMovesTheWindowByThePointerDelta) {
    Nest n(0, 400, 300);
    ASSERT_TRUE(xtest::ShowAndWait(n.Win.get()));
    // One step at a time, as a hand would: the toolkit folds motion that arrives together
    // with the release into a single move after it.
    ASSERT_EQ(xtest::Xdotool("mousemove 470 350 mousedown 1"), 0);
    ASSERT_TRUE(xtest::WaitUntil([&] { return Fl::pushed() == n.Bar; }));
    ASSERT_EQ(xtest::Xdotool("mousemove 500 330"), 0);
    EXPECT_TRUE(xtest::WaitUntil([&] { return n.Win->x() == 430 && n.Win->y() == 280; }));
    ASSERT_EQ(xtest::Xdotool("mousemove 530 390"), 0);
    EXPECT_TRUE(xtest::WaitUntil([&] { return n.Win->x() == 460 && n.Win->y() == 340; }));
    ASSERT_EQ(xtest::Xdotool("mouseup 1"), 0);
    EXPECT_TRUE(xtest::WaitUntil([&] { return n.Callbacks == 1; }));
    xtest::Flush();
    EXPECT_EQ(n.Win->x(), 460);
    EXPECT_EQ(n.Win->y(), 340);
    int sx, sy;
    xtest::ScreenOrigin(n.Win.get(), sx, sy);
    EXPECT_EQ(sx, 460);
    EXPECT_EQ(sy, 340);
    EXPECT_EQ(n.Callbacks, 1);
}

}  // namespace
