#include "lv2/ui/gremmelUIWindow.h"

#include <FL/Fl.H>

#include "framework/TavrinPluginGUI.h"
#include "instrument/Refusal.h"
#include "lv2/shared/gremmelPorts.h"
#include "lv2/ui/gremmelUI.h"
#include "lv2/ui/gremmelUIModel.h"
#include "lv2/ui/gremmelUIStrip.h"
#include "widgets/Fl_DragBar.H"

namespace {

template <class W>
void Rebind(W *w, void (*cb)(W *, void *)) {
    w->callback(reinterpret_cast<Fl_Callback *>(cb), w->user_data());
}

// Every control sits in Panel, whose user data is the window (as gremmelGUI).
gremmelUIWindow *WindowOf(Fl_Widget *o) {
    return static_cast<gremmelUIWindow *>(static_cast<gremmelGUI *>(o->parent()->user_data()));
}

}  // namespace

// The module window's name and size, and a line more.
gremmelUIWindow::gremmelUIWindow(gremmelUI *u, gremmelUIModel *m, bool embedded)
    : gremmelGUI(ModuleWidth, ModuleHeight + LineHeight, "gremmel"), UI(u), Model(m), Strip(nullptr),
      Embedded(embedded) {
    Panel->begin();
    RefusalLine = new Fl_Box(6, ModuleHeight - 2, ModuleWidth - 12, LineHeight);
    RefusalLine->box(FL_NO_BOX);
    RefusalLine->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    RefusalLine->labelsize(10);
    RefusalLine->labelcolor(FL_RED);
    Panel->end();
    Rebind(NoteCutButton, cb_NoteCut);
    Rebind(SpeedSlider, cb_Speed);
    Rebind(MutationSlider, cb_Mutation);
    for (Fl_Button *b : SelectButton) Rebind(b, cb_Select);
    Rebind(BreedButton, cb_Breed);
    Rebind(PushButton, cb_Push);
    Rebind(ClearButton, cb_Clear);
    Rebind(HideButton, cb_Hide);
    // The module's widgets keep their places as the window grows by the strip.
    resizable(nullptr);
    const int Module = h();
    size(w(), Module + gremmelUIStrip::Height);
    begin();
    Strip = new gremmelUIStrip(0, Module, w(), UI);
    end();
}

int gremmelUIWindow::handle(int event) {
    // Inside a host's window the host places the module window: a press on the drag bar
    // is taken here so it moves nothing. "X" on the bar still gets its press.
    if (Embedded && event == FL_PUSH && Fl::event_inside(DragBar) && !Fl::event_inside(HideButton)) return 1;
    // The harness window's keys, sent to the plug-in's undo and redo triggers.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_state(FL_CTRL) &&
        !Fl::event_state(FL_ALT | FL_META)) {
        const int Key = Fl::event_key();
        if (Key == 'z' && !Fl::event_state(FL_SHIFT)) {
            UI->PressTrigger(gremmelPorts::Undo);
            return 1;
        }
        if (Key == 'z' || Key == 'y') {
            UI->PressTrigger(gremmelPorts::Redo);
            return 1;
        }
    }
    return gremmelGUI::handle(event);
}

void gremmelUIWindow::draw() {
    if (Model->Changed) {
        Model->Changed = false;
        UpdateValues();
    }
    Fl_Window::draw();
}

void gremmelUIWindow::UpdateValues() {
    // The sliders show what the module window shows for the same settings: the speed as
    // the step time the plug-in keeps, the mutation as a fraction. A slider the user holds
    // keeps its place: the report may be older than the drag.
    Fl_Widget *Held = Fl::pushed();
    if (Held != SpeedSlider) SpeedSlider->value(1.0 - double(static_cast<float>(1.0 - double(Model->Speed))));
    if (Held != MutationSlider) MutationSlider->value(static_cast<float>(Model->Mutation) * 0.01f);
    for (Fl_Button *b : SelectButton) b->value(0);
    // A damaged patch can carry any number: then no pattern is shown as selected.
    if (Model->Current >= 0 && Model->Current < 4) SelectButton[Model->Current]->value(1);
    // The plug-in owns NoteCut, so unlike the harness the toggle shows its report too.
    NoteCutButton->value(Model->NoteCut ? 1 : 0);
    // A constant text: the label keeps the pointer.
    RefusalLine->label(Refusal::Text(Model->Refusal));
    redraw();
}

void gremmelUIWindow::cb_NoteCut(Fl_Button *o, void *v) { WindowOf(o)->cb_NoteCut_i(o, v); }
void gremmelUIWindow::cb_NoteCut_i(Fl_Button *o, void *) {
    UI->WriteControl(gremmelPorts::NoteCut, o->value() ? 1.0f : 0.0f);
}

void gremmelUIWindow::cb_Speed(Fl_Slider *o, void *v) { WindowOf(o)->cb_Speed_i(o, v); }
void gremmelUIWindow::cb_Speed_i(Fl_Slider *o, void *) {
    UI->WriteControl(gremmelPorts::Speed, static_cast<float>(o->value()));
    // The slider is never dead: moving it picks the pace it drives.
    const uint32_t Pace = gremmelPorts::Extra(gremmelPorts::PaceMode, UI->Cv);
    UI->WriteControl(Pace, float(gremmelPorts::PaceSpeed));
    Strip->Show(Pace, float(gremmelPorts::PaceSpeed));
}

// The port carries the whole percent the harness would keep: x as a float, times 100,
// truncated.
void gremmelUIWindow::cb_Mutation(Fl_Slider *o, void *v) { WindowOf(o)->cb_Mutation_i(o, v); }
void gremmelUIWindow::cb_Mutation_i(Fl_Slider *o, void *) {
    const int Percent = static_cast<int>(static_cast<double>(static_cast<float>(o->value())) * 100.0);
    UI->WriteControl(gremmelPorts::Mutation, static_cast<float>(Percent));
}

// The same radio group as the harness: the pressed button is lit at once, and the
// plug-in's report confirms it.
void gremmelUIWindow::cb_Select(Fl_Button *o, void *v) { WindowOf(o)->cb_Select_i(o, v); }
void gremmelUIWindow::cb_Select_i(Fl_Button *o, void *v) {
    for (Fl_Button *b : SelectButton) b->value(0);
    o->value(1);
    UI->WriteControl(gremmelPorts::Pattern, static_cast<float>(*static_cast<int *>(v)));
}

void gremmelUIWindow::cb_Breed(Fl_Button *o, void *v) { WindowOf(o)->cb_Breed_i(o, v); }
void gremmelUIWindow::cb_Breed_i(Fl_Button *, void *) { UI->PressTrigger(gremmelPorts::Breed); }

void gremmelUIWindow::cb_Push(Fl_Button *o, void *v) { WindowOf(o)->cb_Push_i(o, v); }
void gremmelUIWindow::cb_Push_i(Fl_Button *, void *) { UI->PressTrigger(gremmelPorts::Push); }

void gremmelUIWindow::cb_Clear(Fl_Button *o, void *v) { WindowOf(o)->cb_Clear_i(o, v); }
void gremmelUIWindow::cb_Clear_i(Fl_Button *, void *) { UI->PressTrigger(gremmelPorts::Clear); }

// The hide button sits in the window itself, not in Panel.
void gremmelUIWindow::cb_Hide(Fl_Button *o, void *v) {
    static_cast<gremmelUIWindow *>(static_cast<TavrinPluginGUI *>(o->parent()))->cb_Hide_i(o, v);
}
void gremmelUIWindow::cb_Hide_i(Fl_Button *, void *) { UI->Close(); }
