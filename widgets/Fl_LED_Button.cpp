/*
 * Draws a button as a round lamp with its label to the right. The lamp is a pile of discs painted
 * from the rim inwards, so their order matters, and value() selects bright or dark offsets that
 * modulate() adds to the selection colour. Clicks are left to Fl_Light_Button.
 */
#include "widgets/Fl_LED_Button.H"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

Fl_LED_Button::Fl_LED_Button(int x, int y, int w, int h, const char *label) : Fl_Light_Button(x, y, w, h, label) {
    box(FL_NO_BOX);
    // Defining the round up box defines the round down box right after it.
    down_box(Fl_Boxtype(fl_define_FL_ROUND_UP_BOX() + 1));
    selection_color(FL_RED);
}

void Fl_LED_Button::modulate(int offset, unsigned char r, unsigned char g, unsigned char b) {
    // Clamping keeps dark shades from wrapping round: red (255, 0, 0) with offset -210 becomes
    // (45, 0, 0).
    auto shift = [offset](int c) { return uchar(std::clamp(c + offset, 0, 255)); };
    fl_color(shift(r), shift(g), shift(b));
}

void Fl_LED_Button::draw() {
    const int X = x(), Y = y(), W = w(), H = h();
    const int d = H / 6;
    const int s = std::min(W, H);
    // The lamp's diameter: a 24 by 24 button has d = 4 and L = 24 - 8 - 6 = 10.
    const int L = s - 2 * d - 6;
    const int X0 = X + d + 2, Y0 = Y + d + 3;

    uchar r, g, b;
    Fl::get_color(parent()->color(), r, g, b);
    modulate(-90, r, g, b);
    fl_pie(X0 - 1, Y0 - 1, L + 2, L + 2, 0, 360);

    Fl::get_color(selection_color(), r, g, b);
    const bool on = value() != 0;
    modulate(on ? -90 : -210, r, g, b);
    fl_pie(X0, Y0, L, L, 0, 360);
    modulate(on ? -60 : -190, r, g, b);
    fl_pie(X0 + 1, Y0 + 1, L - 2, L - 2, 0, 360);
    modulate(on ? -20 : -150, r, g, b);
    fl_pie(X0 + 1, Y0 + 1, L - 3, L - 3, 0, 360);
    modulate(on ? 0 : -130, r, g, b);
    fl_pie(X0 + 3, Y0 + 3, L - 5, L - 5, 0, 360);
    modulate(on ? 160 : -30, r, g, b);
    fl_arc(X0 + 3, Y0 + 3, L - 5, L - 5, 250, 350);

    const int k = int(L * 0.225);
    const int hx = int(X0 + L / 2 - L * 0.15);
    const int hy = int(Y0 + L / 2 - L * 0.15);
    modulate(on ? 250 : 100, r, g, b);
    fl_pie(hx, hy, k, k, 0, 360);

    fl_color(FL_BLACK);
    fl_arc(X0, Y0, L + 1, L + 1, 0, 360);

    draw_label(X + s - d, Y, W - s + d, H);
}
