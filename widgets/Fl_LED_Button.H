// An on/off button drawn as a round LED: a sunken bezel in a darker shade of the parent's
// colour, a domed light in the selection colour (bright when on, dark when off) and the
// label to its right. Behaviour (toggling, callbacks) is Fl_Light_Button's; only the look
// is its own. Owned by the group it sits in, like any widget.
#pragma once

#include <FL/Fl_Light_Button.H>

class Fl_LED_Button : public Fl_Light_Button {
public:
    Fl_LED_Button(int x, int y, int w, int h, const char *label = nullptr);

    // Sets the drawing colour to (r, g, b) shifted by offset, each component kept in 0..255.
    void modulate(int offset, unsigned char r, unsigned char g, unsigned char b);

    void draw() override;
};
