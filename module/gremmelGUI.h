// The module's window: four pattern displays, pattern selection, speed and mutation
// sliders, the NoteCut toggle and the Push/Clear/Breed commands. It drives its module
// directly and does not own it; the module calls SetDisplayText and UpdateValues.
// Ctrl+Z undoes the last command, Ctrl+Shift+Z and Ctrl+Y redo it (handle()); one toolkit
// hook, shared by all open windows, keeps a focused display from swallowing those keys.
#pragma once

#include <string>

#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Multiline_Output.H>
#include <FL/Fl_Slider.H>

#include "framework/TavrinPluginGUI.h"

class gremmel;
struct HostInfo;

class gremmelGUI : public TavrinPluginGUI {
public:
    gremmelGUI(int w, int h, gremmel *o, const HostInfo *Info);
    // The same window under the given name with no module (Plugin null), for a class that
    // rebinds every control and reads its values from elsewhere.
    gremmelGUI(int w, int h, const std::string &Name);
    ~gremmelGUI() override;

    int handle(int event) override;
    void UpdateValues() override;
    TavrinPlugin *GetPlugin() override;
    void SetDisplayText(int n, const std::string &s);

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

    gremmel *Plugin;
    Fl_Group *Panel;
    Fl_Button *NoteCutButton;
    Fl_Slider *SpeedSlider;
    Fl_Slider *MutationSlider;
    Fl_Multiline_Output *PatternDisplay[4];
    Fl_Button *SelectButton[4];
    Fl_Button *BreedButton;
    Fl_Button *PushButton;
    Fl_Button *ClearButton;
    std::string DisplayText[4];

    static int Numbers[4];
};
