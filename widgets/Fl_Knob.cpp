#include "widgets/Fl_Knob.H"

#include <algorithm>
#include <cmath>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

namespace {
// 300 and -60 degrees in radians, converted with pi taken as 3.14159: the scale's span and start.
constexpr double ScaleSpan = 5.235983333333333;
constexpr double ScaleStart = -1.0471966666666666;
constexpr double DegreesPerRadian = 57.29577951308232;
}  // namespace

Fl_Knob::Fl_Knob(int x, int y, int w, int h, const char *label)
    : Fl_Valuator(x, y, w, h, label), Type(0), CursorSize(0.3f), ScaleTicks(10), MinAngle(35), MaxAngle(325) {}

void Fl_Knob::cursor(int percent) {
    CursorSize = std::clamp(float(percent) * 0.01f, 0.05f, 1.0f);
    if (visible()) damage(FL_DAMAGE_CHILD);
}

void Fl_Knob::scaleticks(int ticks) {
    ScaleTicks = std::clamp(ticks, 0, 31);
    if (visible()) damage(FL_DAMAGE_ALL);
}

void Fl_Knob::shadow(int offset, unsigned char r, unsigned char g, unsigned char b) {
    auto shift = [offset](int c) { return uchar(std::clamp(c + offset, 0, 255)); };
    fl_color(shift(r), shift(g), shift(b));
}

double Fl_Knob::CursorAngle() const {
    // An empty range has no angle to spread over: the cursor rests at the minimum's angle.
    if (maximum() == minimum()) return MinAngle;
    return MinAngle + (value() - minimum()) * (MaxAngle - MinAngle) / (maximum() - minimum());
}

void Fl_Knob::draw() {
    const int X = x(), Y = y(), W = w(), H = h();
    draw_label();
    fl_push_clip(X, Y, W, H);

    const int s = std::min(W, H);
    const int ox = W > H ? X + (W - H) / 2 : X;
    const int oy = H >= W ? Y + (H - W) / 2 : Y;
    uchar r, g, b;

    // A value change marks only FL_DAMAGE_EXPOSE: then the face and cursor are all that moved.
    if (damage() & FL_DAMAGE_ALL) {
        const Fl_Color back = parent()->color();
        fl_color(back);
        fl_rectf(ox, oy, s, s);
        Fl::get_color(back, r, g, b);
        shadow(-60, r, g, b);
        fl_pie(ox + 9, oy + 9, s - 12, s - 12, 0, 360);

        if (Type != 8) draw_scale(ox, oy, s);

        Fl::get_color(color(), r, g, b);
        shadow(15, r, g, b);
        fl_pie(ox + 6, oy + 6, s - 12, s - 12, 40, 80);
        shadow(30, r, g, b);
        fl_pie(ox + 6, oy + 6, s - 12, s - 12, 80, 220);
        shadow(-15, r, g, b);
        fl_pie(ox + 6, oy + 6, s - 12, s - 12, 220, 260);
        shadow(-30, r, g, b);
        fl_pie(ox + 6, oy + 6, s - 12, s - 12, 260, 400);

        fl_color(FL_BLACK);
        fl_arc(ox + 6, oy + 6, s - 11, s - 11, 0, 360);
    }
    fl_color(color());
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 0, 360);

    Fl::get_color(color(), r, g, b);
    shadow(10, r, g, b);
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 110, 150);
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 290, 330);
    shadow(17, r, g, b);
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 120, 140);
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 300, 320);
    shadow(25, r, g, b);
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 127, 133);
    fl_pie(ox + 10, oy + 10, s - 20, s - 20, 307, 313);

    draw_cursor(ox, oy, s);
    fl_pop_clip();
}

void Fl_Knob::draw_scale(int ox, int oy, int side) {
    const float R = float(side / 2);
    const float CX = float(ox) + R, CY = float(oy) + R;
    // A tick is a black line with a white one beside it, shifted across the line's direction
    // so it reads as engraved. xs = -1 mirrors the scale left to right.
    auto tick = [&](double a, float xs, int whiteDy) {
        const float ca = float(std::cos(a)), sa = float(std::sin(a));
        const int x1 = int(CX + xs * R * ca), y1 = int(CY - R * sa);
        const int x2 = int(CX + xs * (R - 6) * ca), y2 = int(CY - (R - 6) * sa);
        fl_color(FL_BLACK);
        fl_line(x1, y1, x2, y2);
        fl_color(FL_WHITE);
        fl_line(x1 + 1, y1 + whiteDy, x2 + 1, y2 + whiteDy);
    };

    const int decades = Type & 3;
    if (decades == 0) {
        if (ScaleTicks == 0) return;
        for (int i = 0; i <= ScaleTicks; ++i) {
            const double a = ScaleStart + i * ScaleSpan / ScaleTicks;
            tick(a, 1.0f, std::sin(a) * std::cos(a) < 0 ? -1 : 1);
        }
        return;
    }
    // One decade shows every mark; with more decades they are sparser, and each later
    // decade leaves out the 1 that the previous decade's 10 already drew.
    static const std::vector<int> Every{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static const std::vector<int> First{1, 2, 4, 6, 8, 10};
    static const std::vector<int> Later{2, 4, 6, 8, 10};
    const double D = ScaleSpan / decades;
    for (int k = 0; k < decades; ++k) {
        const double base = ScaleStart + k * D;
        for (int j : decades == 1 ? Every : k == 0 ? First : Later) {
            const double a = base + std::log10(double(j)) * D;
            tick(a, -1.0f, std::sin(a) * std::cos(a) < 0 ? 1 : -1);
        }
    }
}

void Fl_Knob::draw_cursor(int ox, int oy, int side) {
    const float F = float(side - 20) * 0.5f;
    const float H = F * CursorSize * 0.5f;

    fl_push_matrix();
    fl_translate(ox + side / 2, oy + side / 2);
    fl_rotate(-CursorAngle());
    fl_translate(0, F - H - 2);
    if (Type <= 3) {
        fl_color(selection_color());
        fl_begin_polygon();
        fl_circle(0, 0, H);
        fl_end_polygon();
        fl_color(FL_BLACK);
        fl_begin_loop();
        fl_circle(0, 0, H);
        fl_end_loop();
    } else {
        auto corners = [H] {
            fl_vertex(-1.5, -H);
            fl_vertex(-1.5, H);
            fl_vertex(1.5, H);
            fl_vertex(1.5, -H);
        };
        fl_color(selection_color());
        fl_begin_polygon();
        corners();
        fl_end_polygon();
        fl_color(FL_BLACK);
        fl_begin_loop();
        corners();
        fl_end_loop();
    }
    fl_pop_matrix();
}

int Fl_Knob::handle(int event) {
    switch (event) {
    case FL_RELEASE:
        handle_release();
        return 1;
    case FL_PUSH:
        handle_push();
        [[fallthrough]];
    case FL_DRAG: {
        const int mx = Fl::event_x() - (x() + 10) - (w() - 20) / 2;
        const int my = Fl::event_y() - (y() + 10) - (h() - 20) / 2;
        if (mx == 0 && my == 0) return 1;

        double P = 270 - std::atan2(double(-my), double(mx)) * DegreesPerRadian;
        // Take the pointer within half a turn of the cursor, so the value never jumps across
        // the gap at the bottom. Whole turns at once: a value far outside the range must not
        // cost one loop pass per turn.
        const double A = CursorAngle();
        if (P < A - 180) P += 360 * std::ceil((A - 180 - P) / 360);
        if (P > A + 180) P -= 360 * std::ceil((P - A - 180) / 360);

        double v;
        const bool rising = MinAngle < MaxAngle;
        if (rising ? P <= MinAngle : P >= MinAngle)
            v = minimum();
        else if (rising ? P >= MaxAngle : P <= MaxAngle)
            v = maximum();
        else
            v = minimum() + (P - MinAngle) * (maximum() - minimum()) / (MaxAngle - MinAngle);
        handle_drag(clamp(Fl_Valuator::round(v)));
        return 1;
    }
    default:
        return 0;
    }
}
