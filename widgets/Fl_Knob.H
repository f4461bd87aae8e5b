// A rotary valuator: a shaded round knob with a shadow, an engraved scale (linear, or
// logarithmic over one to three decades) and a dot or bar cursor showing the value. The
// user turns it by pressing and dragging around its centre; value, range, step, callbacks
// and when() are Fl_Valuator's. Owned by the group it sits in, like any widget.
//
// Angles of the cursor (MinAngle, MaxAngle) are degrees clockwise on the screen from
// straight down. A value change repaints only the top face and the cursor.
#pragma once

#include <FL/Fl_Valuator.H>

class Fl_Knob : public Fl_Valuator {
public:
    Fl_Knob(int x, int y, int w, int h, const char *label = nullptr);

    // Type & 3 picks the scale (0 linear, 1..3 logarithmic decades); above 3 the cursor is
    // a bar instead of a dot; 8 draws no scale at all.
    void type(int t) { Type = t; }
    int type() const { return Type; }
    // Cursor size in percent of the top face radius, kept within 5 to 100.
    void cursor(int percent);
    // Intervals of the linear scale, kept within 0 to 31.
    void scaleticks(int ticks);
    // Sets the drawing colour to (r, g, b) shifted by offset, each component kept in 0..255.
    void shadow(int offset, unsigned char r, unsigned char g, unsigned char b);

    void draw() override;
    int handle(int event) override;
    void draw_scale(int ox, int oy, int side);
    void draw_cursor(int ox, int oy, int side);

    int Type;
    float CursorSize;
    int ScaleTicks;
    short MinAngle;
    short MaxAngle;

private:
    double CursorAngle() const;
};
