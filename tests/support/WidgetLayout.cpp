/*
 * Parses a text dump of a window's widgets into a list and answers questions about it. Read has to
 * succeed first, since the lookups and Faults work only on the Width, Height and Widgets it fills.
 * File order matters: ControlOf pairs a label with the entry right after it. The pointers handed
 * out point into Widgets, so another Read invalidates them.
 */
#include "support/WidgetLayout.h"

#include <algorithm>
#include <fstream>
#include <sstream>

bool WidgetLayout::Read(const std::string &Folder, unsigned long Id) {
    std::ifstream In(Folder + "/" + std::to_string(Id));
    std::string Line, Word;
    if (!In || !std::getline(In, Line)) return false;
    std::istringstream First(Line);
    if (!(First >> Word >> Width >> Height) || Word != "window") return false;
    // Cleared only once the header has parsed, so a missing file leaves the previous widgets in
    // place, while a bad line further down leaves those read before it.
    Widgets.clear();
    while (std::getline(In, Line)) {
        std::istringstream s(Line);
        Widget w;
        std::string Key;
        int Inside = 0;
        if (!(s >> Word >> w.X >> w.Y >> w.W >> w.H >> Key >> w.LX >> w.LY >> w.LW >> w.LH >> w.MW >> w.MH >> Key >>
              Inside >> Key >> w.Widest >> Key))
            return false;
        w.Inside = Inside != 0;
        // The last word read decides the line's shape: "roll" puts seven more numbers and another
        // keyword ahead of the value.
        if (Key == "roll") {
            w.Roll = true;
            s >> w.AX >> w.AY >> w.AW >> w.AH >> w.Steps >> w.Low >> w.High >> Key;
        }
        s >> w.Value >> Key;
        std::getline(s, w.Text);
        // Extraction stops at the separating space, so exactly one is dropped and a label's own
        // leading spaces survive.
        if (!w.Text.empty() && w.Text[0] == ' ') w.Text.erase(0, 1);
        Widgets.push_back(w);
    }
    return true;
}

const WidgetLayout::Widget *WidgetLayout::Labelled(const std::string &Text) const {
    for (const Widget &w : Widgets)
        if (w.Text == Text) return &w;
    return nullptr;
}

const WidgetLayout::Widget *WidgetLayout::ControlOf(const std::string &Name) const {
    // Written as k + 1 < size because size() - 1 would wrap around on an empty list.
    for (std::size_t k = 0; k + 1 < Widgets.size(); ++k)
        if (Widgets[k].Text == Name) return &Widgets[k + 1];
    return nullptr;
}

std::vector<WidgetLayout::Widget> WidgetLayout::Rolls() const {
    std::vector<Widget> r;
    for (const Widget &w : Widgets)
        if (w.Roll) r.push_back(w);
    return r;
}

std::vector<std::string> WidgetLayout::Faults() const {
    std::vector<std::string> f;
    auto Name = [](const Widget &w) {
        return "\"" + w.Text + "\" at " + std::to_string(w.X) + "," + std::to_string(w.Y) + " " + std::to_string(w.W) +
               "x" + std::to_string(w.H);
    };
    for (std::size_t a = 0; a < Widgets.size(); ++a) {
        const Widget &w = Widgets[a];
        if (w.X < 0 || w.Y < 0 || w.X + w.W > Width || w.Y + w.H > Height) f.push_back(Name(w) + " leaves the window");
        // Width needs two pixels to spare, height none: in a box 50 wide a label of 48 passes and
        // 49 is a fault.
        if (!w.Text.empty() && (!w.Inside || w.MW > w.LW - 2 || w.MH > w.LH))
            f.push_back(Name(w) + ": its label (" + std::to_string(w.MW) + "x" + std::to_string(w.MH) +
                        ") does not fit inside " + std::to_string(w.LW) + "x" + std::to_string(w.LH));
        // The item, the box's edges and the arrow, as wide as the box is high up to 20.
        if (w.Widest && w.Widest + std::min(w.H, 20) + 6 > w.W) f.push_back(Name(w) + ": an item " + std::to_string(w.Widest) + " wide is cut");
        // Starting at a + 1 reports each pair once. The comparisons are strict, so boxes that only
        // touch, such as X 0 W 10 beside X 10, do not overlap.
        for (std::size_t b = a + 1; b < Widgets.size(); ++b) {
            const Widget &v = Widgets[b];
            if (w.X < v.X + v.W && v.X < w.X + w.W && w.Y < v.Y + v.H && v.Y < w.Y + w.H)
                f.push_back(Name(w) + " overlaps " + Name(v));
        }
    }
    return f;
}
