#include "framework/TavrinPluginGUI.h"

#include <FL/Fl.H>

#include "framework/TavrinPlugin.h"
#include "widgets/Fl_DragBar.H"

TavrinPluginGUI::TavrinPluginGUI(int w, int h, TavrinPlugin *o) : TavrinPluginGUI(w, h, o->GetName()) {}

TavrinPluginGUI::TavrinPluginGUI(int w, int h, const std::string &name)
    : Fl_Double_Window(100, 100, w, h, "PluginGUI"), DragBar(nullptr), HideButton(nullptr), Name(name) {
    // Process-wide on purpose: module windows sit among others and none of them shows focus boxes.
    Fl::visible_focus(0);
    box(FL_THIN_UP_BOX);
    clear_border();

    DragBar = new Fl_DragBar(0, 0, w, 20, Name.c_str());
    DragBar->type(0);
    add(DragBar);

    // Added after the drag bar so it draws over the bar's left end and gets clicks there first.
    HideButton = new Fl_Button(2, 2, 18, 16, "X");
    HideButton->labeltype(FL_ENGRAVED_LABEL);
    HideButton->box(FL_NO_BOX);
    HideButton->callback(reinterpret_cast<Fl_Callback *>(cb_Hide));
    add(HideButton);
    // Left open as the current group: the derived constructor adds its widgets and ends it.
}

TavrinPluginGUI::~TavrinPluginGUI() {
    // The derived window is already gone here, so this pass must not draw us: a draw would
    // call the derived UpdateValues/GetPlugin. A hidden window is never drawn.
    hide();
    Fl::check();
}

void TavrinPluginGUI::draw() {
    if (GetPlugin()->ValueChanged()) UpdateValues();
    Fl_Window::draw();
}

void TavrinPluginGUI::cb_Hide(Fl_Button *o, void *v) { static_cast<TavrinPluginGUI *>(o->parent())->cb_Hide_i(o, v); }

void TavrinPluginGUI::cb_Hide_i(Fl_Button *, void *) { hide(); }
