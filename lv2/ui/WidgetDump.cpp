#include "lv2/ui/WidgetDump.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Valuator.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "lv2/ui/PianoRoll.h"

namespace WidgetDump {

namespace {

// A label with no side to go to is drawn in the middle of its box.
bool Inside(Fl_Align a) {
    return (a & FL_ALIGN_INSIDE) || !(a & (FL_ALIGN_TOP | FL_ALIGN_BOTTOM | FL_ALIGN_LEFT | FL_ALIGN_RIGHT));
}

// Groups that draw as one control are a widget of their own; other groups are walked.
bool Leaf(Fl_Widget *w) {
    return !w->as_group() || dynamic_cast<Fl_Spinner *>(w) || dynamic_cast<Fl_Text_Display *>(w);
}

void Widget(std::FILE *f, Fl_Widget *w) {
    if (!w->visible()) return;
    if (!Leaf(w)) {
        Fl_Group *g = w->as_group();
        for (int i = 0; i < g->children(); ++i) Widget(f, g->child(i));
        return;
    }
    // Where the label goes: inside the box, or the part of a small roll below its notes.
    int lx = w->x(), ly = w->y(), lw = w->w(), lh = w->h();
    PianoRoll *Roll = dynamic_cast<PianoRoll *>(w);
    int ax = 0, ay = 0, aw = 0, ah = 0;
    if (Roll) {
        Roll->Area(ax, ay, aw, ah);
        ly = ay + ah;
        lh = w->y() + w->h() - ly;
    }
    int mw = 0, mh = 0;
    const char *Label = w->label() ? w->label() : "";
    if (*Label) {
        fl_font(w->labelfont(), w->labelsize());
        w->measure_label(mw, mh);
    }
    int Widest = 0;
    if (Fl_Choice *c = dynamic_cast<Fl_Choice *>(w)) {
        fl_font(c->textfont(), c->textsize());
        for (int i = 0; i < c->size() - 1; ++i) {
            const char *t = c->text(i);
            int tw = 0, th = 0;
            if (t) fl_measure(t, tw, th, 0);
            if (tw > Widest) Widest = tw;
        }
    }
    std::fprintf(f, "widget %d %d %d %d label %d %d %d %d %d %d inside %d widest %d", w->x(), w->y(), w->w(), w->h(),
                 lx, ly, lw, lh, mw, mh, Inside(w->align()) ? 1 : 0, Widest);
    if (Roll)
        std::fprintf(f, " roll %d %d %d %d %d %d %d", ax, ay, aw, ah, Roll->Steps(), Roll->Lowest(), Roll->Highest());
    // What it shows: a button's or valuator's value, a choice's item, a small roll selected.
    double Value = 0.0;
    if (Fl_Button *b = dynamic_cast<Fl_Button *>(w))
        Value = b->value();
    else if (Fl_Valuator *v = dynamic_cast<Fl_Valuator *>(w))
        Value = v->value();
    else if (Fl_Choice *c = dynamic_cast<Fl_Choice *>(w))
        Value = c->value();
    else if (Fl_Spinner *s = dynamic_cast<Fl_Spinner *>(w))
        Value = s->value();
    else if (Roll)
        Value = Roll->IsSelected() ? 1.0 : 0.0;
    std::fprintf(f, " value %g", Value);
    std::string Text(Label);
    for (char &c : Text)
        if (c == '\n') c = '|';
    std::fprintf(f, " text %s\n", Text.c_str());
}

}  // namespace

void Write(Fl_Window *w) {
    const char *Folder = std::getenv("GREMMEL_UI_DUMP");
    if (!Folder || !*Folder || !w->shown()) return;
    const std::string Path = std::string(Folder) + "/" + std::to_string(fl_xid(w));
    const std::string Part = Path + ".part";
    std::FILE *f = std::fopen(Part.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "window %d %d\n", w->w(), w->h());
    for (int i = 0; i < w->children(); ++i) Widget(f, w->child(i));
    const bool Whole = std::fclose(f) == 0;
    if (Whole) std::rename(Part.c_str(), Path.c_str());
}

}  // namespace WidgetDump
