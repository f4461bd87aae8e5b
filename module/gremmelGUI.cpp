#include "module/gremmelGUI.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/x.H>

#include "module/gremmel.h"

int gremmelGUI::Numbers[4] = {0, 1, 2, 3};

namespace {

const int LineLength = 19;

// A display shows about ten lines, but patterns grow to hundreds of megabytes. The toolkit
// copies a display's text with unchecked malloc into an int-sized buffer, so it gets only
// this many leading lines: the same view and scrolling for any pattern a reader can page
// through, bounded memory and time for the rest. DisplayText keeps the full text.
const std::string::size_type DisplayedLines = 4096;
const std::string::size_type DisplayedLength = DisplayedLines * (LineLength + 1) - 1;

Fl_Button *MakeButton(int x, int y, int w, int h, const char *label, uchar type, Fl_Callback *cb, void *data) {
    Fl_Button *b = new Fl_Button(x, y, w, h, label);
    b->type(type);
    b->box(FL_FLAT_BOX);
    b->color(FL_DARK_GREEN);
    b->selection_color(86);
    b->callback(cb, data);
    return b;
}

Fl_Slider *MakeSlider(int x, int y, const char *label, Fl_Callback *cb) {
    Fl_Slider *s = new Fl_Slider(x, y, 65, 10, label);
    s->type(FL_HOR_FILL_SLIDER);
    s->box(FL_FLAT_BOX);
    s->slider(FL_FLAT_BOX);
    s->color(FL_DARK_GREEN);
    s->selection_color(86);
    s->labelcolor(FL_BLACK);
    s->labelsize(10);
    s->align(FL_ALIGN_INSIDE);
    s->bounds(0, 1);
    s->step(0.001);
    s->value(0.2);
    s->callback(cb);
    return s;
}

// Windows alive, so the key hook is in place exactly while there is one: a host may unload
// the module's library once the last window is gone.
int LiveWindows = 0;

// Sees every X event before the toolkit does. A focused pattern display would take Ctrl+Z
// as its own (read-only) undo and stop it there, so for the undo and redo keys its window
// takes the focus back first, and the window's handle() gets them as from any other control.
int FreeUndoKeys(void *Event, void *) {
    const XEvent *e = static_cast<const XEvent *>(Event);
    if (e->type != KeyPress || !(e->xkey.state & ControlMask)) return 0;
    XKeyEvent Key = e->xkey;
    const KeySym Symbol = XLookupKeysym(&Key, 0);
    if (Symbol != XK_z && Symbol != XK_y) return 0;
    gremmelGUI *Window = dynamic_cast<gremmelGUI *>(fl_find(e->xkey.window));
    if (!Window) return 0;
    for (Fl_Multiline_Output *d : Window->PatternDisplay)
        if (Fl::focus() == d) Fl::focus(Window);
    return 0;
}

Fl_Multiline_Output *MakeDisplay(int x, int y) {
    Fl_Multiline_Output *d = new Fl_Multiline_Output(x, y, 90, 90, "");
    d->box(FL_FLAT_BOX);
    d->color(FL_DARK_GREEN);
    d->textcolor(0);
    d->textsize(8);
    return d;
}

}  // namespace

gremmelGUI::gremmelGUI(int w, int h, gremmel *o, const HostInfo *) : gremmelGUI(w, h, o->GetName()) { Plugin = o; }

gremmelGUI::gremmelGUI(int w, int h, const std::string &Name) : TavrinPluginGUI(w, h, Name), Plugin(nullptr) {
    size_range(10, 10);
    box(FL_FLAT_BOX);

    Panel = new Fl_Group(2, 20, w - 4, h - 22, "");
    Panel->color(0);
    Panel->box(FL_FLAT_BOX);
    Panel->user_data(this);

    NoteCutButton =
        MakeButton(169, 120, 45, 20, "NoteCut", FL_TOGGLE_BUTTON, reinterpret_cast<Fl_Callback *>(cb_NoteCut), nullptr);
    NoteCutButton->labelsize(10);
    SpeedSlider = MakeSlider(6, 118, "S", reinterpret_cast<Fl_Callback *>(cb_Speed));
    MutationSlider = MakeSlider(6, 132, "M", reinterpret_cast<Fl_Callback *>(cb_Mutation));

    PatternDisplay[0] = MakeDisplay(4, 22);
    PatternDisplay[1] = MakeDisplay(129, 22);
    PatternDisplay[2] = MakeDisplay(4, 147);
    PatternDisplay[3] = MakeDisplay(129, 147);

    // Each select button touches the inner corner of its own display; 3 is made before 2.
    Fl_Callback *select = reinterpret_cast<Fl_Callback *>(cb_Select);
    SelectButton[0] = MakeButton(94, 92, 20, 20, "", FL_TOGGLE_BUTTON, select, &Numbers[0]);
    SelectButton[0]->value(1);
    SelectButton[1] = MakeButton(129, 112, 20, 20, "", FL_TOGGLE_BUTTON, select, &Numbers[1]);
    SelectButton[3] = MakeButton(109, 147, 20, 20, "", FL_TOGGLE_BUTTON, select, &Numbers[3]);
    SelectButton[2] = MakeButton(74, 127, 20, 20, "", FL_TOGGLE_BUTTON, select, &Numbers[2]);

    BreedButton =
        MakeButton(97, 116, 29, 28, "@", FL_NORMAL_BUTTON, reinterpret_cast<Fl_Callback *>(cb_Breed), nullptr);
    ClearButton = MakeButton(97, 60, 29, 28, "E", FL_NORMAL_BUTTON, reinterpret_cast<Fl_Callback *>(cb_Clear), nullptr);
    PushButton = MakeButton(97, 22, 29, 28, "+", FL_NORMAL_BUTTON, reinterpret_cast<Fl_Callback *>(cb_Push), nullptr);

    Panel->end();
    end();
    // Last, so a constructor that fails earlier leaves no hook behind.
    if (LiveWindows == 0) Fl::add_system_handler(FreeUndoKeys, nullptr);
    ++LiveWindows;
}

gremmelGUI::~gremmelGUI() {
    if (--LiveWindows == 0) Fl::remove_system_handler(FreeUndoKeys);
}

TavrinPlugin *gremmelGUI::GetPlugin() { return Plugin; }

void gremmelGUI::SetDisplayText(int n, const std::string &s) {
    if (n < 0 || n > 3) return;
    // One pass into a buffer of the exact final size, the old one released first when it is
    // too small: patterns grow to many megabytes. The display is emptied with it, so that
    // running out of memory leaves both empty rather than the display showing the old text.
    std::string &t = DisplayText[n];
    const std::string::size_type length = s.empty() ? 0 : s.size() + (s.size() - 1) / LineLength;
    if (t.capacity() < length) {
        std::string().swap(t);
        PatternDisplay[n]->value("");
    }
    t.clear();
    t.reserve(length);
    for (std::string::size_type i = 0; i < s.size(); i += LineLength) {
        if (i) t.push_back('\n');
        t.append(s, i, LineLength);
    }
    PatternDisplay[n]->value(t.data(), static_cast<int>(std::min(t.size(), DisplayedLength)));
    redraw();
}

int gremmelGUI::handle(int event) {
    // A key reaches the window as FL_KEYBOARD when the focused control passes it on, and
    // as FL_SHORTCUT when nothing took it. Fl::event_key is the unshifted key, so
    // Ctrl+Shift+Z arrives as 'z' with Shift held.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_state(FL_CTRL) &&
        !Fl::event_state(FL_ALT | FL_META)) {
        const int Key = Fl::event_key();
        if (Key == 'z' && !Fl::event_state(FL_SHIFT)) {
            Plugin->Undo();
            return 1;
        }
        if (Key == 'z' || Key == 'y') {
            Plugin->Redo();
            return 1;
        }
    }
    return TavrinPluginGUI::handle(event);
}

void gremmelGUI::UpdateValues() {
    SpeedSlider->value(1.0 - double(Plugin->GetStepTime()));
    MutationSlider->value(Plugin->GetMutation());
    for (Fl_Button *b : SelectButton) b->value(0);
    // A damaged patch can carry any number: then no pattern is shown as selected.
    const int c = Plugin->GetCurrent();
    if (c >= 0 && c < 4) SelectButton[c]->value(1);
    redraw();
}

// Every control sits in Panel, whose user data is the window.
static gremmelGUI *WindowOf(Fl_Widget *o) { return static_cast<gremmelGUI *>(o->parent()->user_data()); }

void gremmelGUI::cb_NoteCut(Fl_Button *o, void *v) { WindowOf(o)->cb_NoteCut_i(o, v); }
void gremmelGUI::cb_NoteCut_i(Fl_Button *o, void *) { Plugin->SetNoteCut(o->value() != 0); }

void gremmelGUI::cb_Speed(Fl_Slider *o, void *v) { WindowOf(o)->cb_Speed_i(o, v); }
void gremmelGUI::cb_Speed_i(Fl_Slider *o, void *) { Plugin->SetStepTime(static_cast<float>(1.0 - o->value())); }

void gremmelGUI::cb_Mutation(Fl_Slider *o, void *v) { WindowOf(o)->cb_Mutation_i(o, v); }
void gremmelGUI::cb_Mutation_i(Fl_Slider *o, void *) { Plugin->SetMutation(static_cast<float>(o->value())); }

// Plain toggles made into a radio group: pressing the lit one toggles it off, and this
// lights it again.
void gremmelGUI::cb_Select(Fl_Button *o, void *v) { WindowOf(o)->cb_Select_i(o, v); }
void gremmelGUI::cb_Select_i(Fl_Button *o, void *v) {
    for (Fl_Button *b : SelectButton) b->value(0);
    o->value(1);
    Plugin->SetCurrent(*static_cast<int *>(v));
}

void gremmelGUI::cb_Breed(Fl_Button *o, void *v) { WindowOf(o)->cb_Breed_i(o, v); }
void gremmelGUI::cb_Breed_i(Fl_Button *, void *) { Plugin->Breed(); }

void gremmelGUI::cb_Push(Fl_Button *o, void *v) { WindowOf(o)->cb_Push_i(o, v); }
void gremmelGUI::cb_Push_i(Fl_Button *, void *) { Plugin->Push(); }

void gremmelGUI::cb_Clear(Fl_Button *o, void *v) { WindowOf(o)->cb_Clear_i(o, v); }
void gremmelGUI::cb_Clear_i(Fl_Button *, void *) { Plugin->Clear(); }
