/*
 * Shows the model in the window and turns clicks and keys into port writes through the UI. The
 * constructor places every widget at scale 1 and ends in SetScale, which sizes them and runs the
 * first Refresh. Later changes mark Model->Changed, and Refresh then works in a fixed order:
 * settings into the controls, scale and bar length out of them, the pictures from those, and last
 * the texts, with Words for the message and outputs. Steps, Plays and Words read the pictures, so
 * these must be brought up to date first.
 */
#include "lv2/ui/gremmelUIWindow.h"

#include <algorithm>
#include <cstdio>

#include "instrument/Meter.h"
#include "instrument/Pace.h"
#include "instrument/Refusal.h"
#include "lv2/shared/gremmelPorts.h"
#include "lv2/ui/PianoRoll.h"
#include "lv2/ui/WidgetDump.h"
#include "lv2/ui/gremmelUI.h"
#include "lv2/ui/gremmelUIControls.h"
#include "lv2/ui/gremmelUIModel.h"
// After the headers above: the text display brings Xlib, whose None and Status macros
// would rename their names.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

namespace {

// The right side starts at 6 + 344 + 12 = 362, and its two columns of 266 end at 894, inside the
// width of 912.
constexpr int Margin = 6, Left = 344, FontSize = 12, Bar = 22;
// Indexed by the item chosen in the size menu, so the order must match the items added there.
constexpr double Sizes[] = {1.0, 1.5, 2.0};

// A count in few characters: 1234, 123 k, 67 M.
std::string Short(long long n) {
    // Division drops the remainder: 9999 is written out, 12999 becomes 12 k and 9999999 becomes
    // 9999 k.
    char b[32];
    if (n < 10000)
        std::snprintf(b, sizeof b, "%lld", n);
    else if (n < 10000000)
        std::snprintf(b, sizeof b, "%lld k", n / 1000);
    else
        std::snprintf(b, sizeof b, "%lld M", n / 1000000);
    return b;
}

// With 16 steps a bar, 35 steps give "2 bars + 3" and 10 give "under 1 bar". From 10000 bars on
// the rest is left out, as Short has already cut the count more coarsely than that.
std::string Bars(long long Steps, int PerBar) {
    // Zero is how StepsPerBar says that no bars apply; it also must not reach the division.
    if (PerBar <= 0) return "";
    const long long Whole = Steps / PerBar, Rest = Steps % PerBar;
    if (Whole == 0) return "under 1 bar";
    std::string s = Short(Whole) + (Whole == 1 ? " bar" : " bars");
    if (Rest && Whole < 10000) s += " + " + std::to_string(Rest);
    return s;
}

Fl_Box *Line(ScaledLayout &Layout, int x, int y, int w, int h, Fl_Font Font = FL_HELVETICA) {
    Fl_Box *b = new Fl_Box(x, y, w, h);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    b->labelfont(Font);
    Layout.Add(b, x, y, w, h, FontSize);
    return b;
}

// The button keeps the pointer to Label without copying the text, so Label has to outlive it.
Fl_Button *Button(ScaledLayout &Layout, int x, int y, int w, int h, const char *Label) {
    Fl_Button *b = new Fl_Button(x, y, w, h, Label);
    Layout.Add(b, x, y, w, h, FontSize);
    return b;
}

}  // namespace

gremmelUIWindow::gremmelUIWindow(gremmelUI *u, gremmelUIModel *m, double HostScale)
    : Fl_Double_Window(Width, Height, "gremmel"), UI(u), Model(m) {
    Fl_Box *Name = Line(Layout, Margin, Margin, 200, Bar, FL_HELVETICA_BOLD);
    Name->label(UI->Cv ? "gremmel (CV)" : "gremmel (MIDI)");
    // Stays null when the host gave a scale. OnSize dereferences it, but it is the callback of
    // this menu alone.
    Size = nullptr;
    if (HostScale <= 0.0) {
        Fl_Box *SizeLabel = Line(Layout, 616, Margin, 42, Bar);
        SizeLabel->label("Size");
        Size = new Fl_Choice(660, Margin, 72, Bar);
        Size->add("1x|1.5x|2x");
        Size->value(0);
        Size->callback(OnSize, this);
        Layout.Add(Size, 660, Margin, 72, Bar, FontSize, [this](int s) { Size->textsize(s); });
    }
    View = Button(Layout, 740, Margin, 84, Bar, "Symbols");
    View->callback(OnView, this);
    Fl_Button *Close = Button(Layout, 830, Margin, 76, Bar, "Close");
    Close->callback(OnClose, this);

    Header = Line(Layout, Margin, 32, Left, 32);
    Header->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    Roll = new PianoRoll(Margin, 66, Left, 160, false);
    Layout.Add(Roll, Margin, 66, Left, 160, FontSize);
    Text = new Fl_Text_Buffer;
    // Lies on the same rectangle as Roll. One of the two is hidden at a time, and OnView swaps
    // them.
    Symbols = new Fl_Text_Display(Margin, 66, Left, 160);
    Symbols->buffer(Text);
    // A face in which "O" (a note) and "0" (a rest) differ.
    Symbols->textfont(FL_COURIER);
    Symbols->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    Symbols->hide();
    Layout.Add(Symbols, Margin, 66, Left, 160, FontSize, [this](int s) {
        Symbols->textsize(s + 1);
        Symbols->scrollbar_width(s + 2);
    });
    for (int i = 0; i < 4; ++i) {
        // A pitch of 87 leaves 5 pixels between pictures; the last ends at 6 + 261 + 82 = 349,
        // just within the left side.
        Small[i] = new PianoRoll(Margin + 87 * i, 232, 82, 64, true);
        Small[i]->callback(OnSelect, this);
        Layout.Add(Small[i], Margin + 87 * i, 232, 82, 64, FontSize);
    }
    for (int i = 0; i < PatternCommands::Count; ++i) {
        Commands[i] = Button(Layout, Margin + 70 * i, 302, 64, 24, PatternCommands::Table[i].Name);
        Commands[i]->callback(OnCommand, this);
    }
    Message = Line(Layout, Margin, 332, Left, 20);
    // Two columns by two rows: i = 3 lands at x = 180, y = 378.
    for (int i = 0; i < 4; ++i) Outputs[i] = Line(Layout, Margin + (i % 2) * 174, 356 + (i / 2) * 22, 170, 20);

    Controls = new gremmelUIControls(UI, Layout, Margin + Left + 12, 32, 266);
    end();
    // Without a resizable child the group leaves its children alone when the window's size
    // changes, so Layout alone places them.
    resizable(nullptr);
    // Has to come last: it runs Refresh, which uses Controls and the widgets made above.
    SetScale(HostScale > 0.0 ? HostScale : 1.0);
}

gremmelUIWindow::~gremmelUIWindow() {
    // The display goes with the window, the buffer it shows after it.
    delete Symbols;
    // The display's destructor takes its callbacks out of the buffer, so the buffer must still
    // exist then. Deleting the display also removes it from the window's children, so the base
    // class does not delete it again.
    delete Text;
    delete Controls;
}

void gremmelUIWindow::SetScale(double s) {
    // A host factor of 0.25 becomes 0.5 and one of 8 becomes 4; the menu's own sizes all lie
    // within the limits.
    const double Scaled = std::clamp(s, 0.5, 4.0);
    size(ScaledLayout::At(Scaled, Width), ScaledLayout::At(Scaled, Height));
    Layout.Apply(Scaled);
    UI->Resized();
    // Without this Refresh would stop after moving the playing step.
    Model->Changed = true;
    Refresh();
}

int gremmelUIWindow::StepsPerBar() const {
    using namespace gremmelPorts;
    // The port needs its qualified name: a plain Sync would here mean the variable being declared.
    const bool Sync = Controls->Value(gremmelPorts::Sync) > 0.5f;
    const bool Tempo = Controls->Value(Extra(PaceMode, UI->Cv)) == float(PaceTempo);
    if (!Sync && !Tempo) return 0;
    // Four beats a bar: the host's own bar length does not reach the UI. Counted as the
    // plug-in counts them, so the drawn bars fall where it plays them.
    return static_cast<int>(Meter::BarSteps(4.0, Pace::DivisionBeats(int(Controls->Value(Division)))));
}

// Bit i stands for pattern i: with Model->Plays at 5, bits 0 and 2 are set and the first and third
// patterns play. The index also goes into Pictures, so it must be 0 to 3.
bool gremmelUIWindow::Plays(int i) const {
    // The plug-in's word, which knows its keys; before any, the rule's own code on the text.
    return Model->Plays >= 0 ? (Model->Plays >> i & 1) != 0 : Pictures[i].Plays();
}

std::string gremmelUIWindow::Steps(int i) const {
    const PatternPicture &p = Pictures[i];
    if (!p.Known()) return "";
    return Short(p.PassSteps()) + (p.PassSteps() == 1 ? " step" : " steps");
}

void gremmelUIWindow::Refresh() {
    // A selection outside 0 to 3 becomes -1, and the tests on Current below then keep it from
    // indexing the arrays.
    const int Current = Model->Current >= 0 && Model->Current < 4 ? Model->Current : -1;
    const int Position = Current >= 0 && Pictures[Current].Known() ? Model->Position : -1;
    // Set before the early return, so a step that merely moved costs this call and no rebuilding
    // of texts or pictures.
    Roll->Playing(Position);
    Model->Moved = false;
    if (!Model->Changed) return;
    Model->Changed = false;

    using namespace gremmelPorts;
    const bool Cv = UI->Cv;
    // The settings the status carries, shown when a status changed them: a control just moved
    // keeps its value until the plug-in's report of it.
    const float Reported[3] = {Model->Speed, float(Model->Mutation), Model->NoteCut ? 1.0f : 0.0f};
    const uint32_t ReportedPorts[3] = {Speed, Mutation, NoteCut};
    // StatusShown starts as NaN, which equals nothing, so the first pass shows all three values.
    for (int k = 0; k < 3; ++k)
        if (!(Reported[k] == StatusShown[k])) {
            StatusShown[k] = Reported[k];
            Controls->Show(ReportedPorts[k], Reported[k]);
        }
    Keys.Set(int(Controls->Value(Extra(ScaleType, Cv))), int(Controls->Value(Extra(Root, Cv))),
             int(Controls->Value(Extra(Low, Cv))), int(Controls->Value(Extra(High, Cv))));
    // Packs the four settings into one number to compare: type 1, root 2, low 36 and high 84 give
    // ((12 + 2) * 128 + 36) * 128 + 84 = 234068. Different scales get different keys as long as
    // Root stays below 12 and Low and High below 128.
    const int ScaleKey = ((Keys.Type * 12 + Keys.Root) * 128 + Keys.Low) * 128 + Keys.High;
    const int PerBar = StepsPerBar();
    // PictureScale starts at -1, which no scale in range gives, so the first pass updates all four
    // pictures although their versions still match.
    const bool Rescaled = PictureScale != ScaleKey;
    PictureScale = ScaleKey;
    for (int i = 0; i < 4; ++i) {
        if (PictureVersions[i] != Model->Versions[i] || Rescaled) {
            Pictures[i].Update(Model->Patterns[i], Model->Sizes[i], Keys);
            PictureVersions[i] = Model->Versions[i];
        }
        const PatternPicture &p = Pictures[i];
        SmallText[i] = Steps(i);
        if (p.Known() && PerBar > 0) SmallText[i] += "\n" + Bars(p.PassSteps(), PerBar);
        // Set again after each rebuild, since assigning to the string may have moved the
        // characters the widget points to.
        Small[i]->label(SmallText[i].c_str());
        Small[i]->Show(&p, 0, Plays(i));
        Small[i]->Selected(i == Current);
    }
    Roll->Show(Current >= 0 ? &Pictures[Current] : nullptr, PerBar, Current >= 0 && Plays(Current));
    Roll->Playing(Position);

    HeaderText.clear();
    if (Current >= 0 && Pictures[Current].Known()) {
        const PatternPicture &p = Pictures[Current];
        HeaderText = "Pattern " + std::to_string(Current + 1) + ": " + Steps(Current) + " a pass";
        if (PerBar > 0) HeaderText += ", " + Bars(p.PassSteps(), PerBar);
        // Holds up to two remarks. A silent pattern of 5000 steps with 1024 drawn gets "the first
        // 1024 steps drawn; silent: it does not play".
        std::string Second;
        if (p.PassSteps() > p.Steps()) Second = "the first " + std::to_string(p.Steps()) + " steps drawn";
        if (!Plays(Current)) Second += std::string(Second.empty() ? "" : "; ") + "silent: it does not play";
        if (!Second.empty()) HeaderText += "\n" + Second;
    }
    Header->label(HeaderText.c_str());
    // Replaces the text only for another pattern or a new version of this one, so other changes
    // leave the display as it is. TextPattern starts at -1, so the first valid selection always
    // fills it.
    if (Current >= 0 && (TextPattern != Current || TextVersion != Model->Versions[Current])) {
        Text->text(Model->Patterns[Current].c_str());
        TextPattern = Current;
        TextVersion = Model->Versions[Current];
    }
    Words();
    redraw();
    WidgetDump::Write(this);
}

void gremmelUIWindow::Words() {
    // Current is the model's raw value here, so it is checked against 0 to 3 before each use as an
    // index.
    const int Current = Model->Current, Generations = Model->Generations, WasGenerations = Model->WasGenerations;
    // A refusal takes precedence over the last change of the count. With neither, the line is
    // empty.
    if (Model->Refusal) {
        // A refusal in red; a notice refused nothing.
        MessageText = Refusal::Text(Model->Refusal);
        Message->labelcolor(Refusal::Notice(Model->Refusal) ? FL_FOREGROUND_COLOR : FL_RED);
    } else if (WasGenerations >= 0) {
        // Reads, for example, "Generation 5 (was 4): pattern 2 is 64 steps".
        MessageText = "Generation " + std::to_string(Generations) + " (was " + std::to_string(WasGenerations) + ")";
        if (Current >= 0 && Current < 4 && Pictures[Current].Known())
            MessageText += ": pattern " + std::to_string(Current + 1) + " is " + Steps(Current);
        Message->labelcolor(FL_FOREGROUND_COLOR);
    } else {
        MessageText.clear();
    }
    Message->label(MessageText.c_str());
    const bool Known = Current >= 0 && Current < 4 && Pictures[Current].Known();
    OutputText[0] = "Generations: " + std::to_string(Model->Generations);
    OutputText[1] = "Length: " + (Known ? Short(Model->Sizes[Current]) + " symbols" : std::string("-"));
    OutputText[2] = "Refused: " + (Model->Refused == 0   ? std::string("none")
                                   : Model->Refused == 1 ? std::string("once")
                                                         : Short(Model->Refused) + " times");
    OutputText[3] = std::string("Plays: ") + (!Known ? "-" : Plays(Current) ? "yes" : "no, silent");
    for (int i = 0; i < 4; ++i) Outputs[i]->label(OutputText[i].c_str());
}

// The control shows the value at once, but bars and pictures that depend on it follow at the next
// Refresh, which is not called here.
void gremmelUIWindow::ShowPort(uint32_t Port, float Value) {
    // The outputs' events say what the status says already.
    if (Controls->Show(Port, Value)) Model->Changed = true;
}

// Tested before the base class passes the event on, so these keys work whichever child has the
// focus. Returning 1 marks the event as used.
int gremmelUIWindow::handle(int event) {
    // Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z), as in the module's window.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_state(FL_CTRL) &&
        !Fl::event_state(FL_ALT | FL_META)) {
        // event_key() names the key without regard to Shift, so Ctrl+Shift+Z still arrives as 'z'
        // and is told apart by the modifier.
        const int Key = Fl::event_key();
        if (Key == 'z' && !Fl::event_state(FL_SHIFT)) {
            UI->PressTrigger(gremmelPorts::Undo);
            return 1;
        }
        // A 'z' that gets this far has Shift held, as the plain one returned above.
        if (Key == 'z' || Key == 'y') {
            UI->PressTrigger(gremmelPorts::Redo);
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

void gremmelUIWindow::OnSelect(Fl_Widget *w, void *Data) {
    gremmelUIWindow *W = static_cast<gremmelUIWindow *>(Data);
    for (int i = 0; i < 4; ++i)
        if (W->Small[i] == w) {
            // Shown at once; the plug-in's status confirms it.
            W->Model->Current = i;
            W->Model->Changed = true;
            // The port counts from 0: a click on the third picture writes 2, while the header
            // calls it pattern 3.
            W->UI->WriteControl(gremmelPorts::Pattern, float(i));
            W->Refresh();
        }
}

// The button's place is also the index into CommandPorts, so those ports must stand in the order
// of PatternCommands::Table, which named the buttons.
void gremmelUIWindow::OnCommand(Fl_Widget *w, void *Data) {
    gremmelUIWindow *W = static_cast<gremmelUIWindow *>(Data);
    for (int i = 0; i < PatternCommands::Count; ++i)
        if (W->Commands[i] == w) W->UI->PressTrigger(gremmelPorts::CommandPorts[i]);
}

void gremmelUIWindow::OnView(Fl_Widget *, void *Data) {
    gremmelUIWindow *W = static_cast<gremmelUIWindow *>(Data);
    // The roll's visibility is the only record of the current view. Refresh feeds both views
    // whichever is hidden, so switching needs no rebuild.
    const bool ToSymbols = W->Roll->visible();
    if (ToSymbols) {
        W->Roll->hide();
        W->Symbols->show();
    } else {
        W->Symbols->hide();
        W->Roll->show();
    }
    // The button names the view it would switch to, not the one on show.
    W->View->label(ToSymbols ? "Notes" : "Symbols");
    W->redraw();
    WidgetDump::Write(W);
}

void gremmelUIWindow::OnSize(Fl_Widget *, void *Data) {
    gremmelUIWindow *W = static_cast<gremmelUIWindow *>(Data);
    // A menu with nothing selected reports -1, which the clamp turns into the first size.
    W->SetScale(Sizes[std::clamp(W->Size->value(), 0, 2)]);
}

// The UI owns the window, so closing is left to it; deleting the window here would destroy the
// button whose callback is still running.
void gremmelUIWindow::OnClose(Fl_Widget *, void *Data) { static_cast<gremmelUIWindow *>(Data)->UI->Close(); }
