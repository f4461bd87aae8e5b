// Places a window's widgets at a scale: each is registered with its box and font size at
// scale 1, and Apply puts every one at Scale times them, rounded, in the order registered
// (a group before its children, whose places it would otherwise shift). FLTK 1.3 scales
// nothing itself. The window owns the layout; the toolkit owns the widgets.
#pragma once

#include <functional>
#include <vector>

class Fl_Widget;

class ScaledLayout {
public:
    // Font: sets the widget's text sizes beyond its label's, if it has any.
    void Add(Fl_Widget *w, int x, int y, int wd, int ht, int LabelSize,
             std::function<void(int Size)> Font = nullptr);
    void Apply(double Scale) const;
    static int At(double Scale, int v);

private:
    struct Place {
        Fl_Widget *Widget;
        int X, Y, W, H, LabelSize;
        std::function<void(int)> Font;
    };
    std::vector<Place> Places;
};
