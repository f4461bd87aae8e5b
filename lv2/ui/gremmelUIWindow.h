// The module window as the LV2 UI shows it: gremmelGUI's widgets and looks, with every
// control rebound to a port write of its gremmelUI, and the values read back from the UI's
// model of the plug-in, which the plug-in's reports fill. Below the module's layout, which
// stays as it is, a line says what the plug-in last refused, until the next command; below
// that the strip of the instrument's controls (gremmelUIStrip).
// Embedded in a host's window its drag bar does not move it. The UI owns the window and the
// model; the toolkit owns the widgets.
#pragma once

#include <FL/Fl_Box.H>

#include "module/gremmelGUI.h"

class gremmelUI;
class gremmelUIStrip;
struct gremmelUIModel;

class gremmelUIWindow : public gremmelGUI {
public:
    gremmelUIWindow(gremmelUI *u, gremmelUIModel *Model, bool embedded);

    // The module window's size, and the refusal line below it.
    static constexpr int ModuleWidth = 223, ModuleHeight = 242, LineHeight = 14;

    // Draws without a module object: the model says when the values changed.
    void draw() override;
    int handle(int event) override;
    void UpdateValues() override;

    static void cb_NoteCut(Fl_Button *o, void *v);
    void cb_NoteCut_i(Fl_Button *o, void *v);
    static void cb_Speed(Fl_Slider *o, void *v);
    void cb_Speed_i(Fl_Slider *o, void *v);
    static void cb_Mutation(Fl_Slider *o, void *v);
    void cb_Mutation_i(Fl_Slider *o, void *v);
    static void cb_Select(Fl_Button *o, void *v);
    void cb_Select_i(Fl_Button *o, void *v);
    static void cb_Breed(Fl_Button *o, void *v);
    void cb_Breed_i(Fl_Button *o, void *v);
    static void cb_Push(Fl_Button *o, void *v);
    void cb_Push_i(Fl_Button *o, void *v);
    static void cb_Clear(Fl_Button *o, void *v);
    void cb_Clear_i(Fl_Button *o, void *v);
    static void cb_Hide(Fl_Button *o, void *v);
    void cb_Hide_i(Fl_Button *o, void *v);

    gremmelUI *UI;
    gremmelUIModel *Model;
    gremmelUIStrip *Strip;
    bool Embedded;
    Fl_Box *RefusalLine;
};
