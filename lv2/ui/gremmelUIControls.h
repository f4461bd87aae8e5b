// Every control port of the plug-in in the window, grouped as WindowPorts says: a group's
// title, then a row a control, its name on the left and its widget on the right. Each writes
// its port through the UI, at the index of the plug-in the UI is attached to; the values
// shown come back from the host's port events and the plug-in's status (Show). The toolkit
// owns the widgets (children of the window that made them); the UI outlives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Fl_Widget;
class ScaledLayout;
class gremmelUI;

class gremmelUIControls {
public:
    // Built into the window being made, its widgets placed through Layout at scale 1 in the
    // two columns from x (each Column wide) down from y.
    gremmelUIControls(gremmelUI *u, ScaledLayout &Layout, int x, int y, int Column);

    // A port's value: the control of that port shows it; other ports are left alone. False
    // when no control has that port.
    bool Show(uint32_t Port, float Value);
    // The value a control shows, its default until a port event came.
    float Value(uint32_t Port) const;

    static constexpr int Row = 22, Pitch = 25, Title = 20, LabelWidth = 100;

private:
    static void OnChange(Fl_Widget *w, void *Data);
    void Changed(int k);

    gremmelUI *UI;
    std::vector<Fl_Widget *> Widgets;  // by their place in WindowPorts::Controls
    // Each control's port index, found once: finding it goes by the symbol's name.
    std::vector<uint32_t> Ports;
    std::vector<float> Values;
    std::vector<std::string> Labels;
};
