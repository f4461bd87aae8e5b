/*
 * Keeps widgets with their places at scale 1 and lays them all out again for a given scale, always
 * from those stored numbers, so rounding never accumulates.
 */
#include "lv2/ui/ScaledLayout.h"

#include <cmath>

#include <FL/Fl_Widget.H>

void ScaledLayout::Add(Fl_Widget *w, int x, int y, int wd, int ht, int LabelSize, std::function<void(int)> Font) {
    Places.push_back(Place{w, x, y, wd, ht, LabelSize, std::move(Font)});
}

int ScaledLayout::At(double Scale, int v) { return static_cast<int>(std::lround(v * Scale)); }

void ScaledLayout::Apply(double Scale) const {
    for (const Place &p : Places) {
        // Edges rounded, not sizes, so neighbours that touch at scale 1 touch at any scale.
        const int x = At(Scale, p.X), y = At(Scale, p.Y);
        // At scale 1.5, x 1 and width 1 give edges 2 and 3.
        p.Widget->resize(x, y, At(Scale, p.X + p.W) - x, At(Scale, p.Y + p.H) - y);
        p.Widget->labelsize(At(Scale, p.LabelSize));
        if (p.Font) p.Font(At(Scale, p.LabelSize));
    }
}
