// The LED button on a real window: the layers of the light for both states, where the light
// and its label sit, and that a click turns it on and off.
#include <memory>
#include <string>

// gtest before the FLTK drawing header: that one pulls in Xlib, whose macros (None, Bool)
// break gtest's headers.
#include <gtest/gtest.h>

#include "support/XTest.h"

#include "widgets/Fl_LED_Button.H"
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

using xtest::Rgb;

namespace {

const Rgb Grey{192, 192, 192};

// A window of the given colour with one button at (BX, BY).
struct LedWindow {
    static constexpr int BX = 20, BY = 10;
    std::unique_ptr<Fl_Window> Win;
    Fl_LED_Button *Led;
    int Callbacks = 0;

    LedWindow(int w, int h, Rgb parent, const char *label = "LED") {
        Win = std::make_unique<Fl_Window>(100, 100, w + 2 * BX, h + 2 * BY);
        Win->clear_border();
        Win->color(xtest::ToFl(parent));
        Led = new Fl_LED_Button(BX, BY, w, h, label);
        // The button's own colour plays no part in the look; make it loud so a mix-up shows.
        Led->color(FL_BLUE);
        Led->callback([](Fl_Widget *, void *p) { ++static_cast<LedWindow *>(p)->Callbacks; }, this);
        Win->end();
    }
};

TEST(LedButton, ConstructorSetsTheLook) {
    Fl_LED_Button led(0, 0, 100, 30, "x");
    EXPECT_EQ(led.box(), FL_NO_BOX);
    EXPECT_EQ(led.down_box(), FL_ROUND_DOWN_BOX);
    EXPECT_EQ(led.selection_color(), FL_RED);
    EXPECT_EQ(led.value(), 0);
}

TEST(LedButton, ModulateShiftsAndClampsEachComponent) {
    Fl_Window win(10, 10, 20, 20);
    win.end();
    ASSERT_TRUE(xtest::ShowAndWait(&win));
    win.make_current();
    Fl_LED_Button led(0, 0, 10, 10);
    struct Case {
        int offset;
        Rgb in, out;
    };
    for (const Case c : {Case{-90, {192, 192, 192}, {102, 102, 102}}, Case{-210, {200, 40, 40}, {0, 0, 0}},
                         Case{100, {200, 40, 40}, {255, 140, 140}}, Case{250, {0, 5, 10}, {250, 255, 255}}}) {
        led.modulate(c.offset, uchar(c.in.r), uchar(c.in.g), uchar(c.in.b));
        EXPECT_EQ(xtest::ToRgb(fl_color()), c.out) << "offset " << c.offset << " on " << c.in;
    }
}

// A 100 x 30 button: the light's square starts at (x+7, y+8) and is 14 wide. Each layer is
// checked where it shows: the rim of the body at the upper right, the second layer's crescent
// at the right, the third layer at the left, the core in the middle, the reflection along the
// lower right of the core and the highlight up and left of the centre.
TEST(LedButton, LayersTakeTheShadesOfTheSelectionColourForEachState) {
    struct Case {
        bool on;
        Rgb parent;
        Rgb bezel, body, second, third, core, reflection, highlight;
    };
    const Case cases[] = {
        {true,
         Grey,
         {102, 102, 102},
         {110, 0, 0},
         {140, 0, 0},
         {180, 20, 20},
         {200, 40, 40},
         {255, 200, 200},
         {255, 255, 255}},
        {false, Grey, {102, 102, 102}, {0, 0, 0}, {10, 0, 0}, {50, 0, 0}, {70, 0, 0}, {170, 10, 10}, {255, 140, 140}},
        {true,
         {40, 200, 90},
         {0, 110, 0},
         {110, 0, 0},
         {140, 0, 0},
         {180, 20, 20},
         {200, 40, 40},
         {255, 200, 200},
         {255, 255, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.on ? "on" : "off") + " on a parent of " + ::testing::PrintToString(c.parent));
        LedWindow lw(100, 30, c.parent);
        lw.Led->selection_color(fl_rgb_color(200, 40, 40));
        lw.Led->value(c.on);
        ASSERT_TRUE(xtest::ShowAndWait(lw.Win.get()));
        const xtest::Image img = xtest::Grab(lw.Win.get(), LedWindow::BX, LedWindow::BY, 30, 30);

        EXPECT_TRUE(xtest::ColorNear(img.At(14, 7), c.bezel)) << "bezel above the light";
        EXPECT_TRUE(xtest::ColorNear(img.At(6, 15), c.bezel)) << "bezel left of the light";
        EXPECT_TRUE(img.HasNear(19, 12, 1, c.body)) << "body";
        EXPECT_TRUE(img.HasNear(19, 14, 1, c.second)) << "second layer";
        EXPECT_TRUE(img.HasNear(9, 14, 1, c.third)) << "third layer";
        EXPECT_TRUE(xtest::ColorNear(img.At(15, 16), c.core)) << "core";
        EXPECT_TRUE(xtest::ColorNear(img.At(12, 13), c.highlight)) << "highlight";
        EXPECT_TRUE(xtest::ColorNear(img.At(21, 15), Rgb{0, 0, 0})) << "outline at the right";
        EXPECT_TRUE(xtest::ColorNear(img.At(14, 22), Rgb{0, 0, 0})) << "outline at the bottom";

        // The reflection is an arc along the lower right of the core, nowhere else.
        int reflection = 0;
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x)
                if (img.At(x, y) == c.reflection) {
                    ++reflection;
                    EXPECT_GE(x, 12) << "reflection pixel at " << x << "," << y;
                    EXPECT_GE(y, 15) << "reflection pixel at " << x << "," << y;
                }
        EXPECT_GE(reflection, 4);
    }
}

// The light's extent follows d = h / 6 and s = min(w, h): a tall button takes its width for s
// and its height for d. Nothing outside the bezel and the label area is painted.
TEST(LedButton, LightAndLabelSitWhereTheGeometrySays) {
    struct Case {
        int w, h;
        int d, s;
    };
    const Rgb back{60, 120, 60};
    for (const Case c : {Case{100, 30, 5, 30}, Case{40, 60, 10, 40}, Case{60, 60, 10, 60}, Case{120, 24, 4, 24}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        LedWindow lw(c.w, c.h, back, "On");
        lw.Led->labelcolor(FL_WHITE);
        ASSERT_TRUE(xtest::ShowAndWait(lw.Win.get()));
        const xtest::Image img = xtest::Grab(lw.Win.get());
        const int x = LedWindow::BX, y = LedWindow::BY;
        const int L = c.s - 2 * c.d - 6, X0 = x + c.d + 2, Y0 = y + c.d + 3;
        const int labelLeft = x + c.s - c.d;

        // Extent of everything drawn, split at the start of the label area.
        int lx0 = img.Width, lx1 = -1, ly0 = img.Height, ly1 = -1;
        int tx0 = img.Width, ty0 = img.Height, ty1 = -1, tx1 = -1;
        for (int j = 0; j < img.Height; ++j)
            for (int i = 0; i < img.Width; ++i) {
                if (img.At(i, j) == back) continue;
                if (i < labelLeft) {
                    lx0 = std::min(lx0, i), lx1 = std::max(lx1, i);
                    ly0 = std::min(ly0, j), ly1 = std::max(ly1, j);
                } else {
                    tx0 = std::min(tx0, i), tx1 = std::max(tx1, i);
                    ty0 = std::min(ty0, j), ty1 = std::max(ty1, j);
                }
            }
        EXPECT_EQ(lx0, X0 - 1);
        EXPECT_EQ(lx1, X0 + L);
        EXPECT_EQ(ly0, Y0 - 1);
        EXPECT_EQ(ly1, Y0 + L);
        // The label starts inside its area, left-aligned (it may run past a narrow one).
        ASSERT_GE(tx1, 0) << "label drawn";
        EXPECT_GE(tx0, labelLeft);
        EXPECT_LT(tx0, labelLeft + 8);
        EXPECT_GE(ty0, y);
        EXPECT_LT(ty1, y + c.h);
    }
}

// Clicking with the real pointer toggles the button (its behaviour is Fl_Light_Button's)
// and the light is redrawn in the new state.
TEST(LedButton, ClickTogglesAndRelights) {
    LedWindow lw(100, 30, Grey);
    lw.Led->selection_color(fl_rgb_color(200, 40, 40));
    ASSERT_TRUE(xtest::ShowAndWait(lw.Win.get()));
    const int cx = LedWindow::BX + 15, cy = LedWindow::BY + 16;
    ASSERT_TRUE(xtest::ColorNear(xtest::PixelAt(lw.Win.get(), cx, cy), Rgb{70, 0, 0}));

    const std::string click =
        "mousemove " + std::to_string(lw.Win->x() + cx) + " " + std::to_string(lw.Win->y() + cy) + " click 1";
    ASSERT_EQ(xtest::Xdotool(click), 0);
    ASSERT_TRUE(xtest::WaitUntil([&] { return lw.Callbacks == 1; }));
    xtest::Flush();
    EXPECT_EQ(lw.Led->value(), 1);
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(lw.Win.get(), cx, cy), Rgb{200, 40, 40}));

    ASSERT_EQ(xtest::Xdotool("click 1"), 0);
    ASSERT_TRUE(xtest::WaitUntil([&] { return lw.Callbacks == 2; }));
    xtest::Flush();
    EXPECT_EQ(lw.Led->value(), 0);
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(lw.Win.get(), cx, cy), Rgb{70, 0, 0}));
}

}  // namespace
