// The knob on a real window: where its scale ticks and cursor land, which parts a value
// change repaints, and how a press or drag around the centre maps to a value.
#include <gtest/gtest.h>

#include "support/XTest.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "widgets/Fl_Knob.H"

using xtest::Rgb;

namespace {

const Rgb Back{100, 150, 200};
const Rgb Red{255, 0, 0};
constexpr double Pi = 3.14159265358979;

bool IsBlack(Rgb p) { return p.r < 30 && p.g < 30 && p.b < 30; }

// A window of colour Back with one knob at (KX, KY); single-buffered, so that pixels painted
// behind the toolkit's back stay until a repaint covers them.
struct KnobWindow {
    static constexpr int KX = 20, KY = 20;
    std::unique_ptr<Fl_Window> Win;
    Fl_Knob *Knob;
    int Callbacks = 0;

    KnobWindow(int w, int h, const char *label = nullptr) {
        Win = std::make_unique<Fl_Window>(100, 100, w + 2 * KX, h + 2 * KY + 20);
        Win->clear_border();
        Win->color(xtest::ToFl(Back));
        Knob = new Fl_Knob(KX, KY, w, h, label);
        Knob->selection_color(xtest::ToFl(Red));
        Knob->callback([](Fl_Widget *, void *p) { ++static_cast<KnobWindow *>(p)->Callbacks; }, this);
        Win->end();
    }
};

TEST(Knob, ConstructorDefaultsAndSetterClamping) {
    Fl_Knob k(0, 0, 60, 60);
    EXPECT_EQ(k.Type, 0);
    EXPECT_FLOAT_EQ(k.CursorSize, 0.3f);
    EXPECT_EQ(k.ScaleTicks, 10);
    EXPECT_EQ(k.MinAngle, 35);
    EXPECT_EQ(k.MaxAngle, 325);

    struct Case {
        int percent;
        float stored;
    };
    for (const Case c :
         {Case{3, 0.05f}, Case{-20, 0.05f}, Case{5, 0.05f}, Case{30, 0.3f}, Case{100, 1.0f}, Case{150, 1.0f}}) {
        k.cursor(c.percent);
        EXPECT_FLOAT_EQ(k.CursorSize, c.stored) << "cursor(" << c.percent << ")";
    }
    struct Ticks {
        int given, stored;
    };
    for (const Ticks c : {Ticks{-4, 0}, Ticks{0, 0}, Ticks{17, 17}, Ticks{31, 31}, Ticks{100, 31}}) {
        k.scaleticks(c.given);
        EXPECT_EQ(k.ScaleTicks, c.stored) << "scaleticks(" << c.given << ")";
    }
    k.type(6);
    EXPECT_EQ(k.Type, 6);
}

TEST(Knob, SettersAskForTheRightRepaintOnlyWhenVisible) {
    KnobWindow kw(60, 60);
    Fl_Knob *k = kw.Knob;
    ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
    k->hide();
    xtest::Flush();
    k->cursor(50);
    k->scaleticks(5);
    EXPECT_EQ(k->damage(), 0) << "a hidden knob is not damaged";
    k->show();
    xtest::Flush();

    k->cursor(40);
    EXPECT_EQ(k->damage(), FL_DAMAGE_CHILD);
    xtest::Flush();
    k->scaleticks(8);
    EXPECT_TRUE(k->damage() & FL_DAMAGE_ALL);
    xtest::Flush();
    k->type(4);
    EXPECT_EQ(k->damage(), 0);
    k->value(0.5);
    EXPECT_EQ(k->damage(), FL_DAMAGE_EXPOSE);
}

// The directions (in radians, anticlockwise from three o'clock) in which the scale's ticks
// point for a knob type and tick count.
std::vector<double> TickDirections(int type, int ticks) {
    std::vector<double> dirs;
    const int decades = type & 3;
    if (type == 8) return dirs;
    if (decades == 0) {
        for (int i = 0; ticks > 0 && i <= ticks; ++i) dirs.push_back((-60.0 + 300.0 * i / ticks) * Pi / 180);
        return dirs;
    }
    for (int k = 0; k < decades; ++k) {
        std::vector<int> marks = decades == 1 ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                                 : k == 0     ? std::vector<int>{1, 2, 4, 6, 8, 10}
                                              : std::vector<int>{2, 4, 6, 8, 10};
        for (int j : marks) {
            const double a = (-60.0 + 300.0 / decades * (k + std::log10(j))) * Pi / 180;
            dirs.push_back(Pi - a);  // the logarithmic scale is mirrored left to right
        }
    }
    return dirs;
}

// Walks a circle of radius r around (cx, cy) and counts the separate runs of black.
int CountBlackRuns(const xtest::Image &img, double cx, double cy, double r) {
    int runs = 0;
    bool prev = false, first = false;
    for (int step = 0; step < 1440; ++step) {
        const double a = step * Pi / 720;
        // A 2 x 2 block, so that the path cannot slip between the corners of a diagonal line.
        const int x = int(cx + r * std::cos(a)), y = int(cy - r * std::sin(a));
        const bool black = IsBlack(img.At(x, y)) || IsBlack(img.At(x + 1, y)) || IsBlack(img.At(x, y + 1)) ||
                           IsBlack(img.At(x + 1, y + 1));
        if (step == 0) first = black;
        if (black && !prev) ++runs;
        prev = black;
    }
    if (prev && first && runs > 1) --runs;  // a run across the starting angle counts once
    return runs;
}

TEST(Knob, ScaleTicksLieWhereTypeAndCountPutThem) {
    struct Case {
        int w, h, type, ticks, count;
    };
    const Case cases[] = {
        {60, 60, 0, 10, 11},    {80, 60, 0, 10, 11},   {60, 80, 0, 10, 11},   {60, 60, 0, -4, 0},
        {100, 100, 0, 100, 32}, {100, 100, 1, 10, 10}, {100, 100, 2, 10, 11}, {100, 100, 3, 10, 16},
        {60, 60, 4, 3, 4},      {60, 60, 8, 10, 0},    {60, 60, 12, 10, 11},  {100, 100, 9, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " type " + std::to_string(c.type) +
                     " scaleticks(" + std::to_string(c.ticks) + ")");
        KnobWindow kw(c.w, c.h);
        kw.Knob->type(c.type);
        kw.Knob->scaleticks(c.ticks);
        ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
        const xtest::Image img = xtest::Grab(kw.Win.get());

        const int s = std::min(c.w, c.h);
        const int ox = KnobWindow::KX + (c.w > c.h ? (c.w - c.h) / 2 : 0);
        const int oy = KnobWindow::KY + (c.h > c.w ? (c.h - c.w) / 2 : 0);
        const double cx = ox + s / 2, cy = oy + s / 2, R = s / 2;

        EXPECT_EQ(CountBlackRuns(img, cx, cy, R - 3), c.count);
        const std::vector<double> dirs = TickDirections(c.type, kw.Knob->ScaleTicks);
        EXPECT_EQ(int(dirs.size()), c.count);
        for (double a : dirs) {
            // Each tick runs from radius R to R - 6; check both ends' neighbourhoods and the middle.
            for (double r : {R - 1.0, R - 3.0, R - 5.0}) {
                const int px = int(cx + r * std::cos(a)), py = int(cy - r * std::sin(a));
                bool found = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) found |= IsBlack(img.At(px + dx, py + dy));
                EXPECT_TRUE(found) << "no black at radius " << r << " in direction " << a * 180 / Pi;
            }
            const int wx = int(cx + (R - 3) * std::cos(a)), wy = int(cy - (R - 3) * std::sin(a));
            EXPECT_TRUE(img.HasNear(wx, wy, 2, Rgb{255, 255, 255})) << "no white beside the tick at " << a * 180 / Pi;
        }
        // Outside the square nothing of the knob shows except its ticks' white shift.
        EXPECT_TRUE(xtest::ColorNear(img.At(ox - 2, oy + s / 2), Back));
        EXPECT_TRUE(xtest::ColorNear(img.At(ox + s / 2, oy - 2), Back));
    }
}

TEST(Knob, ShadowAndBodyShades) {
    KnobWindow kw(60, 60);
    kw.Knob->color(fl_rgb_color(120, 120, 120));
    ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
    const xtest::Image img = xtest::Grab(kw.Win.get());
    const int ox = KnobWindow::KX, oy = KnobWindow::KY;
    // Lower right, between the ticks at -30 and -60 degrees, only the shadow disc reaches.
    EXPECT_TRUE(xtest::ColorNear(img.At(ox + 48, oy + 48), Rgb{40, 90, 140}));
    // The body's rim, outside the top face: lit upper left, shaded lower right.
    EXPECT_TRUE(img.HasNear(ox + 30, oy + 8, 1, Rgb{150, 150, 150})) << "top of the body, +30";
    EXPECT_TRUE(img.HasNear(ox + 41, oy + 11, 1, Rgb{135, 135, 135})) << "upper right, +15";
    EXPECT_TRUE(img.HasNear(ox + 19, oy + 49, 1, Rgb{105, 105, 105})) << "lower left, -15";
    EXPECT_TRUE(img.HasNear(ox + 30, oy + 52, 1, Rgb{90, 90, 90})) << "bottom, -30";
    EXPECT_TRUE(xtest::ColorNear(img.At(ox + 30, oy + 20), Rgb{120, 120, 120})) << "top face";

    // The shade arithmetic on its own, clamped at both ends.
    kw.Win->make_current();
    kw.Knob->shadow(-60, 40, 100, 250);
    EXPECT_EQ(xtest::ToRgb(fl_color()), (Rgb{0, 40, 190}));
    kw.Knob->shadow(30, 240, 0, 100);
    EXPECT_EQ(xtest::ToRgb(fl_color()), (Rgb{255, 30, 130}));
}

TEST(Knob, LabelIsDrawnOutsideTheClip) {
    KnobWindow kw(60, 60, "Gain");
    kw.Knob->labelcolor(FL_WHITE);
    ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
    const xtest::Image below = xtest::Grab(kw.Win.get(), KnobWindow::KX, KnobWindow::KY + 60, 60, 18);
    int bright = 0;
    for (const Rgb &p : below.Pixels) bright += p.r > 200 && p.g > 200;
    EXPECT_GT(bright, 5);
}

// Where the cursor's centre lies for a knob of side s: on the ray at angle A clockwise from
// straight down, F - H - 2 from the centre.
struct CursorSpot {
    double x, y, ux, uy;  // centre and unit vector along the ray
};
CursorSpot Spot(int ox, int oy, int s, double A, float size) {
    const double F = (s - 20) * 0.5, H = F * size * 0.5, d = F - H - 2;
    const double ux = -std::sin(A * Pi / 180), uy = std::cos(A * Pi / 180);
    return {ox + s / 2 + d * ux, oy + s / 2 + d * uy, ux, uy};
}

TEST(Knob, CursorPointsAtTheValuesAngle) {
    struct Case {
        int type;
        double min, max, value;
        int percent;
        double angle;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 30, 35},   {0, 0, 1, 1, 30, 325},      {0, 0, 1, 0.5, 30, 180}, {0, -5, 5, 2.5, 30, 252.5},
        {0, 10, 0, 10, 30, 35}, {0, 0, 1, 0.25, 60, 107.5}, {4, 0, 1, 0, 30, 35},    {4, 0, 1, 0.5, 30, 180},
        {7, 0, 1, 1, 30, 325},  {0, 3, 3, 3, 30, 35},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value) + " in [" +
                     std::to_string(c.min) + ", " + std::to_string(c.max) + "], size " + std::to_string(c.percent));
        KnobWindow kw(120, 120);
        kw.Knob->type(c.type);
        kw.Knob->bounds(c.min, c.max);
        kw.Knob->value(c.value);
        kw.Knob->cursor(c.percent);
        ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
        const xtest::Image img = xtest::Grab(kw.Win.get());
        const CursorSpot spot = Spot(KnobWindow::KX, KnobWindow::KY, 120, c.angle, c.percent * 0.01f);
        const double H = 50 * c.percent * 0.01 * 0.5;

        EXPECT_TRUE(img.HasNear(int(spot.x), int(spot.y), 1, Red)) << "no cursor at its spot";
        // Every cursor pixel lies on the cursor: along the ray within H, across it within
        // the dot's radius or the bar's half width.
        int pixels = 0, wide = 0;
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) {
                if (img.At(x, y) != Red) continue;
                ++pixels;
                const double dx = x + 0.5 - spot.x, dy = y + 0.5 - spot.y;
                const double along = dx * spot.ux + dy * spot.uy, across = -dx * spot.uy + dy * spot.ux;
                EXPECT_LE(std::abs(along), H + 1.5) << "cursor pixel at " << x << "," << y;
                EXPECT_LE(std::abs(across), (c.type > 3 ? 1.5 : H) + 1.5) << "cursor pixel at " << x << "," << y;
                wide += std::abs(across) > 3;
            }
        EXPECT_GT(pixels, 10);
        if (c.type <= 3)
            EXPECT_GT(wide, 0) << "a dot is round";
        else
            EXPECT_EQ(wide, 0) << "a bar is 3 wide";
    }
}

// A value change repaints only the top face and cursor; the ticks' number a full knob, the
// cursor size the face again. Pixels painted over the scale and body show which was repainted.
TEST(Knob, ValueChangeRepaintsOnlyTheFace) {
    KnobWindow kw(60, 60);
    kw.Knob->value(0);
    ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
    Fl_Window *win = kw.Win.get();
    const int ox = KnobWindow::KX, oy = KnobWindow::KY;
    const Rgb mark{255, 0, 255};
    // Over the top tick (radius 24 to 30), over the body's rim, and at the centre of the face.
    auto paintMarks = [&] {
        xtest::Paint(win, ox + 28, oy + 1, 5, 5, mark);
        xtest::Paint(win, ox + 28, oy + 7, 4, 2, mark);
        xtest::Paint(win, ox + 28, oy + 28, 4, 4, mark);
    };
    paintMarks();
    const CursorSpot atMin = Spot(ox, oy, 60, 35, 0.3f), atMax = Spot(ox, oy, 60, 325, 0.3f);
    ASSERT_TRUE(xtest::Grab(win).HasNear(int(atMin.x), int(atMin.y), 1, Red));

    kw.Knob->value(1);
    xtest::Flush();
    xtest::Image img = xtest::Grab(win);
    EXPECT_TRUE(xtest::ColorNear(img.At(ox + 30, oy + 3), mark)) << "the scale was repainted";
    EXPECT_TRUE(xtest::ColorNear(img.At(ox + 30, oy + 8), mark)) << "the body was repainted";
    EXPECT_FALSE(xtest::Near(img.At(ox + 30, oy + 30), mark)) << "the face was not repainted";
    EXPECT_TRUE(img.HasNear(int(atMax.x), int(atMax.y), 1, Red)) << "no cursor at the new value";
    EXPECT_FALSE(img.HasNear(int(atMin.x), int(atMin.y), 1, Red)) << "cursor left at the old value";

    paintMarks();
    kw.Knob->cursor(60);
    xtest::Flush();
    img = xtest::Grab(win);
    EXPECT_TRUE(xtest::ColorNear(img.At(ox + 30, oy + 3), mark)) << "cursor size repainted the scale";
    EXPECT_FALSE(xtest::Near(img.At(ox + 30, oy + 30), mark));

    kw.Knob->scaleticks(10);
    xtest::Flush();
    img = xtest::Grab(win);
    EXPECT_FALSE(xtest::Near(img.At(ox + 30, oy + 3), mark)) << "scaleticks did not repaint the scale";
    EXPECT_FALSE(xtest::Near(img.At(ox + 30, oy + 8), mark)) << "scaleticks did not repaint the body";
}

// The pointer offsets that point from the centre in the direction A degrees clockwise from
// straight down, at distance 20.
void Toward(double A, int &dx, int &dy) {
    dx = int(std::lround(-20 * std::sin(A * Pi / 180)));
    dy = int(std::lround(20 * std::cos(A * Pi / 180)));
}

TEST(Knob, PressMapsThePointerAngleToAValue) {
    struct Case {
        const char *what;
        double min, max, step, value;
        short minAngle, maxAngle;
        int dx, dy;  // pointer offset from the centre
        double expected;
    };
    int dx30, dy30;
    Toward(30, dx30, dy30);
    const Case cases[] = {
        {"at the centre nothing changes", 0, 1, 0, 0.3, 35, 325, 0, 0, 0.3},
        {"straight up from the minimum is halfway", 0, 1, 0, 0, 35, 325, 0, -20, 145.0 / 290},
        {"right", 0, 1, 0, 0.5, 35, 325, 20, 0, 235.0 / 290},
        {"left", 0, 1, 0, 0.5, 35, 325, -20, 0, 55.0 / 290},
        {"past the maximum stays at the maximum", 0, 1, 0, 1, 35, 325, dx30, dy30, 1},
        {"short of the minimum stays at the minimum", 0, 1, 0, 0, 35, 325, dx30, dy30, 0},
        {"the step rounds", 0, 100, 1, 50, 35, 325, 20, 0, 81},
        {"a range may fall", 10, -10, 0, 10, 35, 325, 0, -20, 0},
        {"reversed angles", 0, 1, 0, 0, 325, 35, 20, 0, 55.0 / 290},
        {"reversed, beyond the minimum angle", 0, 1, 0, 0.5, 325, 35, -dx30, dy30, 0},
        {"an empty range", 2, 2, 0, 2, 35, 325, 20, 0, 2},
        {"a value far outside the range comes back", 0, 1, 0, 1e12, 35, 325, 20, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KnobWindow kw(60, 60);
        Fl_Knob *k = kw.Knob;
        k->bounds(c.min, c.max);
        k->step(c.step);
        k->value(c.value);
        k->MinAngle = c.minAngle;
        k->MaxAngle = c.maxAngle;
        ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
        const int cx = KnobWindow::KX + 30, cy = KnobWindow::KY + 30;
        EXPECT_EQ(xtest::SendMouse(k, FL_PUSH, cx + c.dx, cy + c.dy), 1);
        EXPECT_NEAR(k->value(), c.expected, 1e-9);
        EXPECT_EQ(xtest::SendMouse(k, FL_RELEASE, cx + c.dx, cy + c.dy), 1);
    }
}

// The centre used for the pointer is that of the widget's box, which for a wide knob is
// also the centre of its square.
TEST(Knob, DragFollowsThePointerAroundAWideKnob) {
    KnobWindow kw(100, 60);
    Fl_Knob *k = kw.Knob;
    k->value(0);
    ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
    const int cx = KnobWindow::KX + 50, cy = KnobWindow::KY + 30;
    // Turn clockwise over the top in steps of an eighth or a quarter turn, past the maximum
    // (where the value stays), then back: from the maximum, left is still past it.
    struct Step {
        int event, dx, dy;
        double value;
    };
    for (const Step st : {Step{FL_PUSH, -20, 0, 55.0 / 290}, Step{FL_DRAG, 0, -20, 145.0 / 290},
                          Step{FL_DRAG, 20, 0, 235.0 / 290}, Step{FL_DRAG, 20, 20, 280.0 / 290},
                          Step{FL_DRAG, 0, 20, 1}, Step{FL_DRAG, -20, 0, 1}, Step{FL_DRAG, 0, -20, 145.0 / 290}}) {
        EXPECT_EQ(xtest::SendMouse(k, st.event, cx + st.dx, cy + st.dy), 1);
        EXPECT_NEAR(k->value(), st.value, 1e-9) << "pointer at " << st.dx << "," << st.dy;
    }
    EXPECT_EQ(kw.Callbacks, 6) << "each change calls back";
    EXPECT_EQ(xtest::SendMouse(k, FL_RELEASE, cx, cy - 20), 1);
    xtest::Flush();
    const CursorSpot spot = Spot(KnobWindow::KX + 20, KnobWindow::KY, 60, 180, 0.3f);
    EXPECT_TRUE(xtest::Grab(kw.Win.get()).HasNear(int(spot.x), int(spot.y), 1, Red)) << "cursor redrawn";

    for (const int event : {FL_ENTER, FL_MOVE, FL_LEAVE, FL_FOCUS, FL_KEYDOWN, FL_MOUSEWHEEL})
        EXPECT_EQ(xtest::SendMouse(k, event, cx, cy - 20), 0) << "event " << event;
}

// With the real pointer: press and drag the knob through the X server.
TEST(Knob, RealPointerTurnsTheKnob) {
    KnobWindow kw(60, 60);
    kw.Knob->value(0);
    ASSERT_TRUE(xtest::ShowAndWait(kw.Win.get()));
    const int sx = kw.Win->x() + KnobWindow::KX + 30, sy = kw.Win->y() + KnobWindow::KY + 30;
    ASSERT_EQ(xtest::Xdotool("mousemove " + std::to_string(sx - 20) + " " + std::to_string(sy) + " mousedown 1"), 0);
    EXPECT_TRUE(xtest::WaitUntil([&] { return std::abs(kw.Knob->value() - 55.0 / 290) < 1e-9; }));
    ASSERT_EQ(xtest::Xdotool("mousemove " + std::to_string(sx) + " " + std::to_string(sy - 20)), 0);
    EXPECT_TRUE(xtest::WaitUntil([&] { return std::abs(kw.Knob->value() - 0.5) < 1e-9; }));
    ASSERT_EQ(xtest::Xdotool("mouseup 1"), 0);
    xtest::WaitUntil([] { return Fl::pushed() == nullptr; });
    xtest::Flush();
    const CursorSpot spot = Spot(KnobWindow::KX, KnobWindow::KY, 60, 180, 0.3f);
    EXPECT_TRUE(xtest::Grab(kw.Win.get()).HasNear(int(spot.x), int(spot.y), 1, Red));
}

}  // namespace
