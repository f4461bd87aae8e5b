// What the plug-ins' UI says of its window's widgets (lv2/ui/WidgetDump: GREMMEL_UI_DUMP
// names a folder, the UI writes one file per X window): read back for layout tests and to
// find where a control is before clicking it. Geometry as the toolkit placed it, in window
// coordinates; nothing here knows the toolkit.
#pragma once

#include <string>
#include <vector>

struct WidgetLayout {
    struct Widget {
        int X = 0, Y = 0, W = 0, H = 0;
        // The box the label goes in, the label's measured size, whether it is drawn inside.
        int LX = 0, LY = 0, LW = 0, LH = 0, MW = 0, MH = 0;
        bool Inside = false;
        int Widest = 0;  // a choice's widest item, 0 for other widgets
        bool Roll = false;
        int AX = 0, AY = 0, AW = 0, AH = 0, Steps = 0, Low = 0, High = 0;  // a piano roll's notes
        double Value = 0.0;  // a button's, valuator's or choice's; a small roll's: 1 selected
        std::string Text;    // the label, lines joined by "|"
        int CX() const { return X + W / 2; }
        int CY() const { return Y + H / 2; }
        // A piano roll's cell: step s's columns, MIDI note m's rows, as the roll works them out.
        int Column(int s) const { return AX + int((long long)s * AW / Steps); }
        int Row(int m) const { return AY + (High - m) * AH / (High - Low + 1); }
    };

    // The file for X window Id in Folder; false while there is none (or it does not read).
    bool Read(const std::string &Folder, unsigned long Id);

    // The first widget whose label is Text, or null; and the widget made just after it (the
    // control a row's name stands for).
    const Widget *Labelled(const std::string &Text) const;
    const Widget *ControlOf(const std::string &Name) const;
    // The piano rolls, in the window's order: the big one first, then the four small.
    std::vector<Widget> Rolls() const;
    // Every way the layout breaks the rules: boxes that overlap, labels cut or outside their
    // box, widgets outside the window, choices too narrow for their items. Empty when none.
    std::vector<std::string> Faults() const;

    int Width = 0, Height = 0;
    std::vector<Widget> Widgets;
};
