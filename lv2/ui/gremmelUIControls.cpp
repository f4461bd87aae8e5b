/*
 * Builds a titled, two-column set of controls from the WindowPorts table and keeps them in step
 * with the plug-in's ports. A user's edit runs through the toolkit's callback into the stored
 * value and out as a port write; a reported value comes in through Show, which sets the widget and
 * writes nothing back. Widgets, Ports and Values are filled together and share the index of
 * WindowPorts::Controls, so the kind derived from that table decides every downcast.
 */
#include "lv2/ui/gremmelUIControls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hor_Fill_Slider.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Spinner.H>

#include "lv2/ui/ScaledLayout.h"
#include "lv2/ui/WindowPorts.h"
#include "lv2/ui/gremmelUI.h"

namespace {

using WindowPorts::Group;
using WindowPorts::Kind;

// The titles are literals because Fl_Box keeps the pointer it is given, not a copy.
const char *TitleOf(Group g) {
    switch (g) {
    case Group::Pitch:
        return "Pitch";
    case Group::Time:
        return "Time";
    case Group::Notes:
        return "Notes";
    case Group::Input:
        return "Keys and MIDI in";
    case Group::Breeding:
        return "Breeding";
    }
    return "";
}

// The first two groups stand in the left column, the others in the right.
int ColumnOf(Group g) { return g == Group::Pitch || g == Group::Time ? 0 : 1; }

constexpr int FontSize = 12;

}  // namespace

// The new widgets join the FLTK group that is current during this call. The owner's Cv must be set
// already, as it picks the port indices; each control starts at its port's default and nothing is
// written.
gremmelUIControls::gremmelUIControls(gremmelUI *u, ScaledLayout &Layout, int x0, int y0, int Column) : UI(u) {
    // The widgets point at their names, which live as long as they do.
    for (int k = 0; k < WindowPorts::Count; ++k) Labels.push_back(WindowPorts::Controls[k].Label());
    // The next free y of each column; the columns grow independently.
    int y[2] = {y0, y0};
    // Indexed by the group's enumerator value, so the size must cover every Group.
    bool Titled[5] = {};
    for (int k = 0; k < WindowPorts::Count; ++k) {
        const WindowPorts::Control &c = WindowPorts::Controls[k];
        const gremmelPorts::Port &p = c.Row();
        // Taken only once Labels is full: a later push_back could move the strings and leave the
        // widgets with dangling names.
        const char *Name = Labels[k].c_str();
        const int col = ColumnOf(c.In), x = x0 + col * (Column + 12);
        int &at = y[col];
        if (!Titled[int(c.In)]) {
            Titled[int(c.In)] = true;
            // The gap separates a group from the one above it; the first title in a column stays
            // at y0.
            if (at > y0) at += 6;
            Fl_Box *t = new Fl_Box(x, at, Column, Title, TitleOf(c.In));
            t->labelfont(FL_HELVETICA_BOLD);
            t->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            Layout.Add(t, x, at, Column, Title, FontSize);
            at += Title + 2;
        }
        const int cx = x + LabelWidth + 4, cw = Column - LabelWidth - 4;
        Fl_Widget *w = nullptr;
        if (c.Is() == Kind::Toggle) {
            // Its name on the button itself, across the row.
            Fl_Light_Button *b = new Fl_Light_Button(x, at, Column, Row, Name);
            b->selection_color(FL_GREEN);
            Layout.Add(b, x, at, Column, Row, FontSize);
            w = b;
        } else {
            Fl_Box *l = new Fl_Box(x, at, LabelWidth, Row, Name);
            l->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            Layout.Add(l, x, at, LabelWidth, Row, FontSize);
            if (c.Is() == Kind::Choice) {
                Fl_Choice *ch = new Fl_Choice(cx, at, cw, Row);
                // The menu copies each label; a "/" in one is escaped, else it would make a submenu.
                for (int i = 0; i < p.LabelCount; ++i) {
                    std::string Item;
                    for (const char *l = p.Labels[i]; *l; ++l) {
                        if (*l == '/') Item += '\\';
                        Item += *l;
                    }
                    ch->add(Item.c_str());
                }
                // Items count from 0 and port values from the minimum: a default of 3 with a
                // minimum of 1 selects item 2.
                ch->value(int(p.Default - p.Minimum));
                Layout.Add(ch, cx, at, cw, Row, FontSize, [ch](int s) { ch->textsize(s); });
                w = ch;
            } else if (c.Is() == Kind::Number) {
                Fl_Spinner *s = new Fl_Spinner(cx, at, cw, Row);
                s->range(p.Minimum, p.Maximum);
                s->step(1);
                s->value(p.Default);
                Layout.Add(s, cx, at, cw, Row, FontSize, [s](int n) { s->textsize(n); });
                w = s;
            } else {
                Fl_Hor_Fill_Slider *s = new Fl_Hor_Fill_Slider(cx, at, cw, Row);
                s->bounds(p.Minimum, p.Maximum);
                s->value(p.Default);
                s->selection_color(FL_DARK_GREEN);
                Layout.Add(s, cx, at, cw, Row, FontSize);
                w = s;
            }
        }
        // These pushes happen once per table entry, in table order, which keeps the shared index
        // valid. Only the control gets the callback, not its title or label box.
        w->callback(OnChange, this);
        Widgets.push_back(w);
        Ports.push_back(c.Port(UI->Cv));
        Values.push_back(p.Default);
        at += Pitch;
    }
}

void gremmelUIControls::OnChange(Fl_Widget *w, void *Data) {
    gremmelUIControls *c = static_cast<gremmelUIControls *>(Data);
    const auto it = std::find(c->Widgets.begin(), c->Widgets.end(), w);
    if (it != c->Widgets.end()) c->Changed(int(it - c->Widgets.begin()));
}

// Turns the widget's state back into a port value, the reverse of Show.
void gremmelUIControls::Changed(int k) {
    const WindowPorts::Control &c = WindowPorts::Controls[k];
    Fl_Widget *w = Widgets[k];
    float v = 0.0f;
    switch (c.Is()) {
    case Kind::Choice:
        v = c.Row().Minimum + float(static_cast<Fl_Choice *>(w)->value());
        break;
    case Kind::Number:
        v = float(static_cast<Fl_Spinner *>(w)->value());
        break;
    case Kind::Slider:
        v = float(static_cast<Fl_Hor_Fill_Slider *>(w)->value());
        break;
    case Kind::Toggle:
        v = static_cast<Fl_Light_Button *>(w)->value() ? 1.0f : 0.0f;
        break;
    }
    // Stored before anything is sent, so Value already gives the new setting to whatever the calls
    // below lead to.
    Values[k] = v;
    const uint32_t Port = Ports[k];
    UI->WriteControl(Port, v);
    // Speed is never dead: moving it picks the pace it drives.
    if (Port == gremmelPorts::Speed) {
        const uint32_t Pace = gremmelPorts::Extra(gremmelPorts::PaceMode, UI->Cv);
        UI->WriteControl(Pace, float(gremmelPorts::PaceSpeed));
        // Setting a widget's value from code does not run its callback, so the pace control and
        // its stored value are brought in line here, beside the write.
        Show(Pace, float(gremmelPorts::PaceSpeed));
    }
    // Comes last, when both the speed and the pace it may have changed are stored.
    UI->ControlsMoved();
}

// A port with no control here gives 0, which looks the same as a control standing at 0.
float gremmelUIControls::Value(uint32_t Port) const {
    for (int k = 0; k < WindowPorts::Count; ++k)
        if (Ports[k] == Port) return Values[k];
    return 0.0f;
}

// Returns whether a control here stands for the port; false leaves everything as it was.
bool gremmelUIControls::Show(uint32_t Port, float v) {
    // NaN would pass through the clamp and make the conversion to an item index undefined.
    if (!std::isfinite(v)) return false;
    bool Shown = false;
    for (int k = 0; k < WindowPorts::Count; ++k) {
        if (Ports[k] != Port) continue;
        const WindowPorts::Control &c = WindowPorts::Controls[k];
        const gremmelPorts::Port &p = c.Row();
        const Kind Is = c.Is();
        // Rounded first, then clamped, so the result stays in range: with a range of 1 to 16, 2.6
        // becomes 3 and 40 becomes 16. A slider keeps its fraction.
        const float Clamped = std::clamp(Is == Kind::Slider ? v : std::round(v), p.Minimum, p.Maximum);
        // Stored even when a held slider keeps its place below; the next drag step overwrites it
        // through Changed.
        Values[k] = Clamped;
        Fl_Widget *w = Widgets[k];
        switch (Is) {
        case Kind::Choice:
            static_cast<Fl_Choice *>(w)->value(int(Clamped - p.Minimum));
            break;
        case Kind::Number:
            static_cast<Fl_Spinner *>(w)->value(Clamped);
            break;
        case Kind::Slider:
            // A slider the user holds keeps its place: the report may be older than the drag.
            if (Fl::pushed() != w) static_cast<Fl_Hor_Fill_Slider *>(w)->value(Clamped);
            break;
        case Kind::Toggle:
            static_cast<Fl_Light_Button *>(w)->value(Clamped > 0.5f);
            break;
        }
        w->redraw();
        Shown = true;
    }
    return Shown;
}
