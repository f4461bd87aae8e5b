/*
 * Runs the engine's block before the window's events, and passes patterns and values to the
 * window.
 */
#include "module/gremmel.h"

#include <FL/Fl.H>

#include "module/gremmelGUI.h"

gremmel::gremmel() = default;

gremmel::~gremmel() = default;

void gremmel::Execute() {
    Run();
    Fl::check();
}

TavrinPluginGUI *gremmel::CreateGUI() {
    gremmelGUI *Window = new gremmelGUI(Info.Width, Info.Height, this, Host);
    // Set before the loop below, because ShowPattern does nothing while GUI is null.
    GUI = Window;
    Window->hide();
    for (int i = 0; i < 4; ++i) ShowPattern(i);
    return Window;
}

void gremmel::ShowPattern(int i) {
    if (GUI) static_cast<gremmelGUI *>(GUI)->SetDisplayText(i, Patterns[i].CurrentString);
}

void gremmel::ShowValues() {
    if (GUI) GUI->UpdateValues();
}
