// The plug-ins' window. On the left the patterns: the selected one as a piano roll of one
// pass with the playing step lit (or its symbols, a view to switch to), the four small below
// it to select from, each with its length in steps and bars and the silent mark, then the
// commands, a line that says what the last command did or what was refused, and the
// outputs in words. On the right every control port in its group (gremmelUIControls).
// Laid out at any scale: the host's ui:scaleFactor, else the size menu's.
// Embedded in a host's window or a window of its own. The UI owns the window and the model;
// the window owns the pictures and the layout; the toolkit owns the widgets.
#pragma once

#include <cmath>
#include <string>

#include <FL/Fl_Double_Window.H>

#include "instrument/PatternCommands.h"
#include "instrument/Scale.h"
#include "lv2/ui/PatternPicture.h"
#include "lv2/ui/ScaledLayout.h"

class Fl_Box;
class Fl_Button;
class Fl_Choice;
class Fl_Text_Buffer;
class Fl_Text_Display;
class PianoRoll;
class gremmelUI;
class gremmelUIControls;
struct gremmelUIModel;

class gremmelUIWindow : public Fl_Double_Window {
public:
    // HostScale: the host's scale factor, 0 when it gave none (then the size menu shows).
    gremmelUIWindow(gremmelUI *u, gremmelUIModel *Model, double HostScale);
    ~gremmelUIWindow() override;

    // The window's size at scale 1.
    static constexpr int Width = 912, Height = 404;

    // Reads the model and the controls back into the widgets: all of it when the model or
    // a control changed, only the playing step when that alone moved.
    void Refresh();
    void SetScale(double s);
    // A port event for a control.
    void ShowPort(uint32_t Port, float Value);
    int handle(int event) override;

    gremmelUIControls *Controls;

private:
    static void OnSelect(Fl_Widget *w, void *Data);
    static void OnCommand(Fl_Widget *w, void *Data);
    static void OnView(Fl_Widget *w, void *Data);
    static void OnSize(Fl_Widget *w, void *Data);
    static void OnClose(Fl_Widget *w, void *Data);
    // The bars the steps make under the pace in force, 0 when none applies.
    int StepsPerBar() const;
    std::string Steps(int Pattern) const;
    bool Plays(int Pattern) const;
    void Words();

    gremmelUI *UI;
    gremmelUIModel *Model;
    ScaledLayout Layout;
    ::Scale Keys;
    PatternPicture Pictures[4];
    // What the pictures were worked out from: each text's version, and the scale, which is
    // the same for all four.
    unsigned PictureVersions[4] = {0, 0, 0, 0};
    int PictureScale = -1;
    unsigned TextVersion = 0;
    // The speed, mutation and note cut of the status as last shown; NaN: none yet.
    float StatusShown[3] = {NAN, NAN, NAN};
    int TextPattern = -1;
    Fl_Box *Header;
    PianoRoll *Roll;
    PianoRoll *Small[4];
    Fl_Text_Buffer *Text;
    Fl_Text_Display *Symbols;
    Fl_Button *View;
    Fl_Choice *Size;
    Fl_Button *Commands[PatternCommands::Count];
    Fl_Box *Message;
    Fl_Box *Outputs[4];
    // The words the labels show: the widgets keep pointers to them.
    std::string HeaderText, MessageText, OutputText[4], SmallText[4];
};
