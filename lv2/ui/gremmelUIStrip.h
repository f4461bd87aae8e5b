// The instrument's controls below the module window in the plug-ins' UI: scale, key, range,
// pace, tempo, MIDI channel and velocity, sync and division. Each writes its port through
// the UI, at the index of the plug-in the UI is attached to; the values shown come back as
// the host's port events (Show), so the UI's model stays what notify carries. The window
// owns the strip (the toolkit destroys it with the window); the UI outlives both.
#pragma once

#include <cstdint>

#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Spinner.H>

class gremmelUI;

class gremmelUIStrip : public Fl_Group {
public:
    static constexpr int Height = 98;

    gremmelUIStrip(int x, int y, int w, gremmelUI *u);

    // A port event: the control of that port shows Value; other ports are left alone.
    void Show(uint32_t Port, float Value);

    static void cb_Choice(Fl_Choice *o, void *v);
    void cb_Choice_i(Fl_Choice *o, void *v);
    static void cb_Spinner(Fl_Spinner *o, void *v);
    void cb_Spinner_i(Fl_Spinner *o, void *v);
    static void cb_Sync(Fl_Light_Button *o, void *v);
    void cb_Sync_i(Fl_Light_Button *o, void *v);

    gremmelUI *UI;
    Fl_Choice *ScaleChoice;
    Fl_Choice *RootChoice;
    Fl_Spinner *LowSpinner;
    Fl_Spinner *HighSpinner;
    Fl_Choice *PaceChoice;
    Fl_Spinner *TempoSpinner;
    Fl_Spinner *ChannelSpinner;
    Fl_Spinner *VelocitySpinner;
    Fl_Light_Button *SyncButton;
    Fl_Choice *DivisionChoice;

private:
    // The port each control writes.
    uint32_t PortOf(const Fl_Widget *w) const;
};
