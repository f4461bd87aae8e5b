// A title strip: pressing and dragging it moves the top-level window (Type <= 1) or the
// group that directly holds it (Type >= 2). Types 1 and 3 draw a ridged grip; a
// horizontal bar also draws its label over a backing patch.
#pragma once

#include <FL/Fl_Widget.H>

class Fl_DragBar : public Fl_Widget {
public:
    Fl_DragBar(int x, int y, int w, int h, const char *label = nullptr);

    void type(int t) { Type = t; }
    int type() const { return Type; }

    void draw() override;
    int handle(int event) override;

    int GrabOffsetX;
    int GrabOffsetY;
    int Type;
};
