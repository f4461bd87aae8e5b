/*
 * Builds the strip's choices, spinners and light button and carries values both ways between them
 * and the ports. A user's change reaches a static callback, which casts its data pointer back to
 * the strip and hands the widget to the matching _i member; that one takes the index from PortOf
 * and passes the value to UI->WriteControl. Values from the host enter through Show, which
 * compares their index with the same PortOf, so both directions use one mapping.
 */
#include "lv2/ui/gremmelUIStrip.h"

#include <cmath>
#include <string>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/ui/gremmelUI.h"

namespace {

// Four rows fit the group's Height: 4 + 3 * 24 + 20 = 96 of 98 pixels.
constexpr int Row = 24, Top = 4, Tall = 20;

// The looks of the module window: dark green controls, small black labels left of them.
template <class W>
W *Styled(W *w) {
    w->box(FL_FLAT_BOX);
    w->color(FL_DARK_GREEN);
    w->selection_color(86);
    w->labelsize(10);
    w->labelcolor(FL_BLACK);
    // Without FL_ALIGN_INSIDE the label is drawn outside the widget, so each control's x must
    // leave room for it.
    w->align(FL_ALIGN_LEFT);
    return w;
}

// A port's control, with its labels or range and its default.
Fl_Choice *MakeChoice(int x, int y, int w, const char *Label, const gremmelPorts::Port &p) {
    Fl_Choice *c = Styled(new Fl_Choice(x, y, w, Tall, Label));
    c->textsize(10);
    c->down_box(FL_FLAT_BOX);
    // The menu copies each label; a "/" in one is escaped, else it would make a submenu.
    for (int i = 0; i < p.LabelCount; ++i) {
        std::string Item;
        for (const char *l = p.Labels[i]; *l; ++l) {
            if (*l == '/') Item += '\\';
            Item += *l;
        }
        // This form of add splits its text at each "|", so a label must not hold one, else item
        // numbers and labels would no longer match.
        c->add(Item.c_str());
    }
    // Items count from 0, so a default of 2 over a minimum of 0 selects the third label.
    c->value(static_cast<int>(p.Default - p.Minimum));
    return c;
}

Fl_Spinner *MakeSpinner(int x, int y, int w, const char *Label, const gremmelPorts::Port &p) {
    Fl_Spinner *s = Styled(new Fl_Spinner(x, y, w, Tall, Label));
    // A spinner holds the port's own number, so range and default go in unconverted.
    s->range(p.Minimum, p.Maximum);
    s->step(1);
    s->value(p.Default);
    s->textsize(10);
    return s;
}

}  // namespace

gremmelUIStrip::gremmelUIStrip(int x, int y, int w, gremmelUI *u) : Fl_Group(x, y, w, Height), UI(u) {
    box(FL_FLAT_BOX);
    color(FL_GRAY);
    const int y0 = y + Top;
    using gremmelPorts::Find;
    // Scale ends at x + 156 and Key starts at x + 180, which leaves 24 pixels for the label
    // between them.
    ScaleChoice = MakeChoice(x + 36, y0, 120, "Scale", Find("scale"));
    RootChoice = MakeChoice(x + 180, y0, 38, "Key", Find("root"));
    LowSpinner = MakeSpinner(x + 30, y0 + Row, 40, "Low", Find("low"));
    HighSpinner = MakeSpinner(x + 96, y0 + Row, 40, "High", Find("high"));
    PaceChoice = MakeChoice(x + 160, y0 + Row, 58, "Pace", Find("pace"));
    TempoSpinner = MakeSpinner(x + 30, y0 + 2 * Row, 40, "BPM", Find("tempo"));
    ChannelSpinner = MakeSpinner(x + 98, y0 + 2 * Row, 40, "Ch", Find("channel"));
    VelocitySpinner = MakeSpinner(x + 164, y0 + 2 * Row, 54, "Vel", Find("velocity"));
    SyncButton = Styled(new Fl_Light_Button(x + 6, y0 + 3 * Row, 52, Tall, "Sync"));
    // Undoes the left alignment from Styled: at x + 6 there is no room for the word beside the
    // button.
    SyncButton->align(FL_ALIGN_INSIDE);
    DivisionChoice = MakeChoice(x + 98, y0 + 3 * Row, 56, "Div", Find("division"));
    // The cast hides a wrong handler from the compiler, so each list may hold only widgets of the
    // type its handler takes.
    for (Fl_Choice *c : {ScaleChoice, RootChoice, PaceChoice, DivisionChoice})
        c->callback(reinterpret_cast<Fl_Callback *>(cb_Choice), this);
    for (Fl_Spinner *s : {LowSpinner, HighSpinner, TempoSpinner, ChannelSpinner, VelocitySpinner})
        s->callback(reinterpret_cast<Fl_Callback *>(cb_Spinner), this);
    SyncButton->callback(reinterpret_cast<Fl_Callback *>(cb_Sync), this);
    end();
}

uint32_t gremmelUIStrip::PortOf(const Fl_Widget *w) const {
    using namespace gremmelPorts;
    const bool Cv = UI->Cv;
    if (w == ScaleChoice) return Extra(ScaleType, Cv);
    if (w == RootChoice) return Extra(Root, Cv);
    if (w == LowSpinner) return Extra(Low, Cv);
    if (w == HighSpinner) return Extra(High, Cv);
    if (w == PaceChoice) return Extra(PaceMode, Cv);
    if (w == TempoSpinner) return Extra(Tempo, Cv);
    if (w == ChannelSpinner) return Extra(Channel, Cv);
    if (w == VelocitySpinner) return Extra(Velocity, Cv);
    if (w == SyncButton) return Sync;
    // Whatever matched nothing above counts as the division, so a new control needs its own test
    // before this line.
    return Division;
}

void gremmelUIStrip::Show(uint32_t Port, float Value) {
    // Spinners and the button take the value without a range check, so NaN and infinities have to
    // stop here.
    if (!std::isfinite(Value)) return;
    // An FLTK menu's size() counts its terminating entry, so size() - 1 is the number of items.
    // Setting value() runs no callback, so a host event is not written back to the host.
    for (Fl_Choice *c : {ScaleChoice, RootChoice, PaceChoice, DivisionChoice})
        if (PortOf(c) == Port && Value >= 0.0f && Value < float(c->size() - 1)) c->value(int(std::lround(Value)));
    for (Fl_Spinner *s : {LowSpinner, HighSpinner, TempoSpinner, ChannelSpinner, VelocitySpinner})
        if (PortOf(s) == Port) s->value(Value);
    if (Port == gremmelPorts::Sync) SyncButton->value(Value > 0.5f);
    redraw();
}

void gremmelUIStrip::cb_Choice(Fl_Choice *o, void *v) { static_cast<gremmelUIStrip *>(v)->cb_Choice_i(o, v); }
void gremmelUIStrip::cb_Choice_i(Fl_Choice *o, void *) { UI->WriteControl(PortOf(o), float(o->value())); }

void gremmelUIStrip::cb_Spinner(Fl_Spinner *o, void *v) { static_cast<gremmelUIStrip *>(v)->cb_Spinner_i(o, v); }
void gremmelUIStrip::cb_Spinner_i(Fl_Spinner *o, void *) { UI->WriteControl(PortOf(o), float(o->value())); }

void gremmelUIStrip::cb_Sync(Fl_Light_Button *o, void *v) { static_cast<gremmelUIStrip *>(v)->cb_Sync_i(o, v); }
void gremmelUIStrip::cb_Sync_i(Fl_Light_Button *o, void *) {
    UI->WriteControl(gremmelPorts::Sync, o->value() ? 1.0f : 0.0f);
}
