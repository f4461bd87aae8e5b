// The LV2 UI in a small host of our own on a real X server: embedded under the host's
// window it shows the plug-ins' window, asks the plug-in for everything, shows what the
// plug-in reports (the selected pattern's notes as a piano roll with the playing step lit,
// the four patterns small with the silent mark, what was refused and what a command did, in
// words), lays every widget out whole at any scale, and turns real clicks and keys into port
// writes (controls as values, commands as 1-then-0 pulses). "Close" closes it, several UIs
// live in one process, and the show interface opens a window of its own.
// Where a widget is comes from the UI's own description of its window (WidgetLayout).
#include <cstdlib>
#include <string>
#include <vector>

#include "instrument/Refusal.h"
#include "instrument/Scale.h"
#include "lv2/shared/gremmelPorts.h"
#include "lv2/ui/PianoRoll.h"
#include "lv2/ui/WindowPorts.h"
#include "support/UIHost.h"

namespace {

using xtest::Rgb;
namespace P = gremmelPorts;
using Widget = WidgetLayout::Widget;

Rgb Of(unsigned rgb) { return Rgb{int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }

constexpr int Width = 912, Height = 404;

class UIWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ready()) << "cannot load " << UIHost::BundleUi() << ": " << dlerror(); }

    // Opens an embedded UI and waits until it is on the screen and has described its window.
    UIHost::Instance &OpenShown(int x = 40, int y = 40, float scale = 0.0f, const char *plugin = GREMMEL_URI_MIDI) {
        UIHost::Instance &ui = Host.Open(true, x, y, scale, plugin);
        EXPECT_NE(ui.Handle, nullptr);
        EXPECT_TRUE(Host.IdleUntil([&] { return Host.Viewable(ui.Widget) && Layout(ui).Width > 0; }));
        return ui;
    }
    WidgetLayout Layout(UIHost::Instance &ui) { return Host.Layout(ui.Widget); }
    // Idles until the window describes a widget labelled Text; what it says instead, if not.
    testing::AssertionResult Says(UIHost::Instance &ui, const std::string &Text) {
        if (Host.IdleUntil([&] { return Layout(ui).Labelled(Text) != nullptr; })) return testing::AssertionSuccess();
        std::string Said;
        for (const Widget &w : Layout(ui).Widgets)
            if (!w.Text.empty()) Said += "\n  " + w.Text;
        return testing::AssertionFailure() << "no \"" << Text << "\" among:" << Said;
    }
    void Click(UIHost::Instance &ui, const std::string &Label) {
        ASSERT_TRUE(Host.ClickLabelled(ui.Widget, Label)) << "no widget labelled " << Label;
    }
    void ClickAt(UIHost::Instance &ui, int x, int y) { ASSERT_EQ(Host.Click(ui.Widget, x, y), 0); }
    // Clicks and idles until the UI has written to port, at least `count` values in all.
    void ClickFor(UIHost::Instance &ui, int x, int y, uint32_t port, size_t count = 1) {
        ClickAt(ui, x, y);
        ASSERT_TRUE(Host.IdleUntil([&] { return ui.Values(port).size() >= count; })) << "no write to port " << port;
    }
    xtest::Image Grab(UIHost::Instance &ui, const Widget &w) { return Host.GrabUi(ui.Widget, w.X, w.Y, w.W, w.H); }
    Rgb Pixel(UIHost::Instance &ui, int x, int y) { return Host.GrabUi(ui.Widget, x, y, 1, 1).At(0, 0); }
    // The big roll once it shows Steps steps.
    Widget BigRoll(UIHost::Instance &ui, int Steps) {
        Widget r;
        EXPECT_TRUE(Host.IdleUntil([&] {
            const std::vector<Widget> Rolls = Layout(ui).Rolls();
            if (Rolls.size() != 5 || Rolls[0].Steps != Steps) return false;
            r = Rolls[0];
            return true;
        })) << "no roll of " << Steps << " steps";
        return r;
    }
    // A cell of a piano roll: its steps at a MIDI note, and the colour its middle should have.
    struct Cell {
        int Step, Steps, Midi;
        unsigned Colour;
    };
    // Idles until every cell's middle has its colour on the screen; the colours, if not.
    testing::AssertionResult Shows(UIHost::Instance &ui, const Widget &r, const std::vector<Cell> &Cells) {
        auto Seen = [&](const Cell &c) {
            return Pixel(ui, (r.Column(c.Step) + r.Column(c.Step + c.Steps)) / 2, (r.Row(c.Midi) + r.Row(c.Midi - 1)) / 2);
        };
        if (Host.IdleUntil([&] {
                for (const Cell &c : Cells)
                    if (Seen(c) != Of(c.Colour)) return false;
                return true;
            }))
            return testing::AssertionSuccess();
        testing::AssertionResult f = testing::AssertionFailure();
        for (const Cell &c : Cells)
            f << "\n  step " << c.Step << ", note " << c.Midi << ": " << Seen(c) << ", not " << Of(c.Colour);
        return f;
    }
    // C major over every note, as the host reports the ports.
    void CMajor(UIHost::Instance &ui) {
        Host.SendPort(ui, P::Extra(P::ScaleType, false), float(Scale::Major));
        Host.SendPort(ui, P::Extra(P::Root, false), 0.0f);
        Host.SendPort(ui, P::Extra(P::Low, false), 0.0f);
        Host.SendPort(ui, P::Extra(P::High, false), 127.0f);
    }

    UIHost Host;
};

// The UI knows the plug-in only from its messages: making it draws no random rules.
// (Drawing text may: Xft takes random numbers.)
TEST_F(UIWindowTest, InstantiatingDrawsNoRandomNumbers) {
    srand(5);
    const int First = rand();
    srand(5);
    EXPECT_NE(Host.Open(true).Handle, nullptr);
    EXPECT_EQ(rand(), First);
}

TEST_F(UIWindowTest, OpensInsideTheParentAndAsksForEverything) {
    UIHost::Instance &ui = OpenShown();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(Host.Display, ui.Widget, &root, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parent, ui.Parent);
    int px, py, ux, uy;
    Host.Origin(ui.Parent, px, py);
    Host.Origin(ui.Widget, ux, uy);
    EXPECT_EQ(ux, px);
    EXPECT_EQ(uy, py);
    EXPECT_EQ(ui.Width, Width);
    EXPECT_EQ(ui.Height, Height);
    EXPECT_EQ(Layout(ui).Width, Width);

    // The first write asks for everything: an object of type Request on midi_in.
    ASSERT_FALSE(ui.Writes.empty());
    const UIHost::PortWrite &first = ui.Writes.front();
    EXPECT_EQ(first.Port, P::MidiIn);
    EXPECT_EQ(first.Format, Host.URIs.AtomEventTransfer);
    ASSERT_GE(first.Data.size(), sizeof(LV2_Atom_Object));
    EXPECT_EQ(first.Atom()->type, Host.URIs.AtomObject);
    EXPECT_EQ(reinterpret_cast<const LV2_Atom_Object *>(first.Atom())->body.otype, Host.URIs.RequestType);
    EXPECT_EQ(ui.Writes.size(), 1u);

    // Every control input of the port table has its row (the pattern is the selectors, the
    // commands their buttons), named as the table names it.
    const WidgetLayout l = Layout(ui);
    for (const gremmelPorts::Port &p : gremmelPorts::Table) {
        if (p.Is != gremmelPorts::Port::ControlIn || p.Has(gremmelPorts::Port::Trigger) ||
            std::string(p.Symbol) == "pattern")
            continue;
        int Rows = 0;
        for (int k = 0; k < WindowPorts::Count; ++k) Rows += std::string(WindowPorts::Controls[k].Symbol) == p.Symbol;
        EXPECT_EQ(Rows, 1) << p.Symbol;
    }
    for (int k = 0; k < WindowPorts::Count; ++k)
        EXPECT_NE(l.Labelled(WindowPorts::Controls[k].Label()), nullptr) << WindowPorts::Controls[k].Symbol;
    for (const PatternCommands::Row &c : PatternCommands::Table) EXPECT_NE(l.Labelled(c.Name), nullptr) << c.Name;
    EXPECT_EQ(l.Rolls().size(), 5u);
}

// No two widgets overlap and every label is whole inside its box and the window, read from
// the toolkit's geometry, at the host's scale factors and with the longest words the window
// says: every refusal, the longest counts, both views.
TEST_F(UIWindowTest, EveryLabelIsWholeAndNothingOverlapsAtEveryScale) {
    for (const float Scale : {0.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(Scale);
        UIHost::Instance &ui = OpenShown(0, 0, Scale);
        const double s = Scale > 0.0f ? Scale : 1.0;
        EXPECT_EQ(ui.Width, int(Width * s + 0.5));
        EXPECT_EQ(ui.Height, int(Height * s + 0.5));
        Host.SendPattern(ui, 0, "O+Oo-O");
        Host.SendPattern(ui, 1, std::string(300, 'O'));
        Host.SendPattern(ui, 2, std::string(2000, '+'), 67108864);
        Host.SendPattern(ui, 3, "");
        Host.SendStatus(ui, 0, 1048575, 0.5f, 100, true);
        Host.SendStatus(ui, 2, 1048576, 0.5f, 100, true, 1234567);
        ASSERT_TRUE(Says(ui, "Generation 1048576 (was 1048575): pattern 3 is 67 M steps"));
        for (const char *View : {"Symbols", "Notes"}) {
            for (int Why = Refusal::PushTooLong; Why < Refusal::Reasons; ++Why) {
                Host.SendStatus(ui, 2, 1048576, 0.5f, 100, true, 1234567, Why);
                ASSERT_TRUE(Says(ui, Refusal::Text(Why)));
                const std::vector<std::string> Faults = Layout(ui).Faults();
                EXPECT_TRUE(Faults.empty()) << View << ", refusal " << Why << ":\n" << testing::PrintToString(Faults);
            }
            Click(ui, View);
            // The roll and the symbols' text take turns in one place.
            EXPECT_TRUE(Host.IdleUntil([&] { return Layout(ui).Rolls().size() == (View[0] == 'S' ? 4u : 5u); }));
        }
        EXPECT_EQ(Layout(ui).Width, int(Width * s + 0.5));
        Host.Close(ui);
    }
}

// Without the host's scale factor, the size menu scales the window, and the host is told.
TEST_F(UIWindowTest, TheSizeMenuScalesTheWindow) {
    UIHost::Instance &ui = OpenShown(0, 0);
    const WidgetLayout l = Layout(ui);
    const Widget *Size = l.ControlOf("Size");
    ASSERT_NE(Size, nullptr);
    // The menu opens on the item chosen, 1x; two down is 2x. The toolkit runs an open menu
    // within the idle call that opened it, so the keys go with the click.
    ASSERT_EQ(Host.Xdo("mousemove --window " + std::to_string(ui.Widget) + " " + std::to_string(Size->CX()) + " " +
                       std::to_string(Size->CY()) + " click 1 key Down Down Return"),
              0);
    ASSERT_TRUE(Host.IdleUntil([&] { return ui.Width == 2 * Width && Layout(ui).Width == 2 * Width; }))
        << ui.Width;
    EXPECT_EQ(ui.Height, 2 * Height);
    EXPECT_TRUE(Layout(ui).Faults().empty()) << testing::PrintToString(Layout(ui).Faults());
    // A host that gives a scale factor has no such menu.
    UIHost::Instance &scaled = OpenShown(0, 0, 1.0f);
    EXPECT_EQ(Layout(scaled).Labelled("Size"), nullptr);
}

// A fixture pattern in C major: "O+Oo-O" plays C4 over steps 0 and 1, D4 at step 2 and C4
// from step 5 to the end of its pass of 7 steps. It plays too few notes to play by the rule,
// so it is drawn on the silent colour; "+Oo0" plays D4 at step 1 of its 5 and meets it.
TEST_F(UIWindowTest, ThePianoRollDrawsTheNotesWhereTheyAreAndMarksASilentPattern) {
    for (const float Scale : {0.0f, 2.0f}) {
        SCOPED_TRACE(Scale);
        UIHost::Instance &ui = OpenShown(0, 0, Scale);
        CMajor(ui);
        Host.SendPattern(ui, 0, "O+Oo-O");
        Host.SendPattern(ui, 1, "+Oo0");
        Widget r = BigRoll(ui, 7);
        EXPECT_EQ(r.Low, 56);
        EXPECT_EQ(r.High, 67);
        EXPECT_TRUE(Shows(ui, r,
                          {{0, 2, 60, PianoRoll::NoteColour},
                           {2, 1, 62, PianoRoll::NoteColour},
                           {5, 2, 60, PianoRoll::NoteColour},
                           {3, 1, 60, PianoRoll::Silent},
                           {1, 1, 62, PianoRoll::Silent},
                           {0, 1, 64, PianoRoll::Silent}}));
        const WidgetLayout l = Layout(ui);
        EXPECT_NE(l.Labelled("Pattern 1: 7 steps a pass, under 1 bar|silent: it does not play"), nullptr);
        EXPECT_NE(l.Labelled("Plays: no, silent"), nullptr);
        // The small ones: the first on the silent colour with its mark, the second not.
        auto Silence = [&](const Widget &w) {
            const xtest::Image img = Host.GrabUi(ui.Widget, w.AX, w.AY, w.AW, w.AH);
            return double(img.Count(Of(PianoRoll::Silent))) / double(img.Pixels.size());
        };
        const std::vector<Widget> Rolls = l.Rolls();
        EXPECT_TRUE(Host.IdleUntil([&] { return Silence(Rolls[1]) > 0.5 && Silence(Rolls[2]) == 0.0; }))
            << Silence(Rolls[1]) << " " << Silence(Rolls[2]);

        // Selected, the second is the big one, on the plain background.
        ClickAt(ui, Rolls[2].CX(), Rolls[2].CY());
        r = BigRoll(ui, 5);
        EXPECT_TRUE(Shows(ui, r, {{1, 1, 62, PianoRoll::NoteColour}, {3, 1, 62, PianoRoll::Background}}));
        EXPECT_EQ(ui.Values(P::Pattern), std::vector<float>{1.0f});
        EXPECT_TRUE(Says(ui, "Plays: yes"));
        Host.Close(ui);
    }
}

// Once the status says which patterns play (the plug-in knows its keys), its word is what the
// marks show, whatever the rule makes of the texts here.
TEST_F(UIWindowTest, ThePluginsWordOnWhichPatternsPlayIsWhatTheMarksShow) {
    UIHost::Instance &ui = OpenShown();
    CMajor(ui);
    Host.SendPattern(ui, 0, "O+Oo-O");
    Host.SendPattern(ui, 1, "+Oo0");
    ASSERT_TRUE(Says(ui, "Plays: no, silent"));
    Host.SendStatus(ui, 0, 0, 0.0f, 2, false, 0, 0, -1, 0b0001);
    EXPECT_TRUE(Says(ui, "Plays: yes"));
    EXPECT_TRUE(Says(ui, "Pattern 1: 7 steps a pass, under 1 bar"));
    Host.SendStatus(ui, 1, 0, 0.0f, 2, false, 0, 0, -1, 0b0001);
    EXPECT_TRUE(Says(ui, "Pattern 2: 5 steps a pass, under 1 bar|silent: it does not play"));
}

// The status carries the player's place: its step's column is lit, and the note sounding
// there is drawn lighter; the next status moves it.
TEST_F(UIWindowTest, ThePlayingStepIsLitWhereThePlayerIs) {
    UIHost::Instance &ui = OpenShown();
    CMajor(ui);
    Host.SendPattern(ui, 0, "O+Oo-O");
    const Widget r = BigRoll(ui, 7);
    Host.SendStatus(ui, 0, 0, 0.0f, 2, false, 0, 0, 3);
    EXPECT_TRUE(Shows(ui, r, {{3, 1, 64, PianoRoll::PlayingColumn}, {4, 1, 64, PianoRoll::Silent}}));
    Host.SendStatus(ui, 0, 0, 0.0f, 2, false, 0, 0, 5);
    // The note sounding there is lit, all of it; the others are not.
    EXPECT_TRUE(Shows(ui, r,
                      {{5, 1, 60, PianoRoll::PlayingNote},
                       {6, 1, 60, PianoRoll::PlayingNote},
                       {3, 1, 64, PianoRoll::Silent},
                       {0, 2, 60, PianoRoll::NoteColour}}));
}

// What was refused and what a command did, said in words until the next report changes it,
// and the outputs as words.
TEST_F(UIWindowTest, RefusalsAndWhatACommandDidAreSaidInWords) {
    UIHost::Instance &ui = OpenShown();
    Host.SendPattern(ui, 0, "+Oo0");
    Host.SendStatus(ui, 0, 3, 0.0f, 2, false);
    ASSERT_TRUE(Says(ui, "Generations: 3"));
    EXPECT_TRUE(Says(ui, "Refused: none"));
    EXPECT_TRUE(Says(ui, "Length: 4 symbols"));
    Host.SendStatus(ui, 0, 3, 0.0f, 2, false, 1, Refusal::PushTooLong);
    EXPECT_TRUE(Says(ui, Refusal::Text(Refusal::PushTooLong)));
    EXPECT_TRUE(Says(ui, "Refused: once"));
    Host.SendPattern(ui, 0, "+Oo0+Oo0");
    Host.SendStatus(ui, 0, 4, 0.0f, 2, false, 2, 0);
    EXPECT_TRUE(Says(ui, "Generation 4 (was 3): pattern 1 is 9 steps"));
    EXPECT_TRUE(Says(ui, "Refused: 2 times"));
    EXPECT_EQ(Layout(ui).Labelled(Refusal::Text(Refusal::PushTooLong)), nullptr);
}

TEST_F(UIWindowTest, ShowsWhatThePluginReportsAndIgnoresWhatItCannotUse) {
    UIHost::Instance &ui = OpenShown();
    Host.SendPattern(ui, 1, std::string(19 * 12, 'O'));
    Host.SendStatus(ui, 1, 5, 0.25f, 75, true);
    ASSERT_TRUE(
        Says(ui, "Pattern 2: 229 steps a pass, 14 bars + 5|the first 128 steps drawn; silent: it does not play"));
    const WidgetLayout l = Layout(ui);
    // The speed slider filled a quarter of the way.
    const Widget *Speed = l.ControlOf("Speed");
    ASSERT_NE(Speed, nullptr);
    EXPECT_TRUE(Host.IdleUntil([&] {
        const xtest::Image Track = Grab(ui, *Speed);
        const xtest::Rgb Fill = xtest::ToRgb(FL_DARK_GREEN);
        return Track.HasNear(Speed->W / 4 - Speed->W / 10, Speed->H / 2, 2, Fill, 8) &&
               !Track.HasNear(Speed->W / 4 + Speed->W / 10, Speed->H / 2, 2, Fill, 8);
    }));

    // A report the UI cannot use changes nothing: a pattern out of range, a text of the wrong
    // type, a message cut short, an atom on another port.
    auto Said = [&] {
        std::vector<std::string> s;
        for (const Widget &w : Layout(ui).Widgets) s.push_back(w.Text + " " + std::to_string(w.Steps));
        return s;
    };
    const std::vector<std::string> Shown = Said();
    Host.SendPattern(ui, 4, "OOOO");
    Host.SendPattern(ui, -1, "OOOO");
    uint8_t buf[128];
    LV2_Atom_Forge f;
    lv2_atom_forge_init(&f, &Host.Map);
    lv2_atom_forge_set_buffer(&f, buf, sizeof buf);
    LV2_Atom_Forge_Frame frame;
    auto *a = reinterpret_cast<const LV2_Atom *>(lv2_atom_forge_object(&f, &frame, 0, Host.URIs.PatternType));
    lv2_atom_forge_key(&f, Host.URIs.IndexKey);
    lv2_atom_forge_int(&f, 1);
    lv2_atom_forge_key(&f, Host.URIs.TextKey);
    lv2_atom_forge_int(&f, 7);
    lv2_atom_forge_pop(&f, &frame);
    Host.Send(ui, a);
    Host.Descriptor->port_event(ui.Handle, P::Notify, 12, Host.URIs.AtomEventTransfer, a);
    Host.Descriptor->port_event(ui.Handle, P::MidiOut, lv2_atom_total_size(a), Host.URIs.AtomEventTransfer, a);
    // Then one it takes, after which only that pattern's selector says more than before.
    Host.SendPattern(ui, 3, "+Oo0");
    ASSERT_TRUE(Says(ui, "5 steps|under 1 bar"));
    const std::vector<std::string> After = Said();
    ASSERT_EQ(After.size(), Shown.size());
    std::vector<std::string> Changed;
    for (std::size_t k = 0; k < After.size(); ++k)
        if (After[k] != Shown[k]) Changed.push_back(After[k]);
    EXPECT_EQ(Changed, std::vector<std::string>{"5 steps|under 1 bar 5"});
}

TEST_F(UIWindowTest, ControlsWriteTheirPortsOnThePluginsIndices) {
    for (const bool Cv : {false, true}) {
        SCOPED_TRACE(Cv ? "CV" : "MIDI");
        UIHost::Instance &ui = OpenShown(0, 0, 0.0f, Cv ? GREMMEL_URI_CV : GREMMEL_URI_MIDI);
        const WidgetLayout l = Layout(ui);
        const std::vector<Widget> Rolls = l.Rolls();
        ASSERT_EQ(Rolls.size(), 5u);
        ClickFor(ui, Rolls[4].CX(), Rolls[4].CY(), P::Pattern);
        EXPECT_EQ(ui.Values(P::Pattern).back(), 3.0f);

        const Widget *NoteCut = l.Labelled("NoteCut");
        ClickFor(ui, NoteCut->CX(), NoteCut->CY(), P::NoteCut);
        EXPECT_EQ(ui.Values(P::NoteCut).back(), 1.0f);
        ClickFor(ui, NoteCut->CX(), NoteCut->CY(), P::NoteCut, 2);
        EXPECT_EQ(ui.Values(P::NoteCut).back(), 0.0f);

        // A click at the middle of the speed slider's track puts it near the middle, and
        // picks the pace it drives.
        const Widget *Speed = l.ControlOf("Speed");
        ClickFor(ui, Speed->CX(), Speed->CY(), P::Speed);
        EXPECT_NEAR(ui.Values(P::Speed).back(), 0.5f, 0.1f);
        ASSERT_FALSE(ui.Values(P::Extra(P::PaceMode, Cv)).empty());
        EXPECT_EQ(ui.Values(P::Extra(P::PaceMode, Cv)).back(), float(P::PaceSpeed));

        // A spinner's upper arrow: one more than the host reported, or than the default.
        struct Up {
            const char *Name;
            uint32_t Port;
            float Want;
        };
        Host.SendPort(ui, P::Extra(P::Velocity, Cv), 20.0f);
        for (const Up &u : {Up{"Velocity", P::Extra(P::Velocity, Cv), 21.0f}, Up{"Mutation %", P::Mutation, 3.0f},
                            Up{"Swing %", P::Index("swing", Cv), 51.0f}}) {
            const Widget *s = l.ControlOf(u.Name);
            ASSERT_NE(s, nullptr) << u.Name;
            ClickFor(ui, s->X + s->W - 4, s->Y + 3, u.Port);
            EXPECT_EQ(ui.Values(u.Port).back(), u.Want) << u.Name;
        }
        const Widget *Sync = l.Labelled("Sync");
        ClickFor(ui, Sync->CX(), Sync->CY(), P::Sync);
        EXPECT_EQ(ui.Values(P::Sync).back(), 1.0f);
        Host.SendPort(ui, P::Sync, 1.0f);
        ClickFor(ui, Sync->CX(), Sync->CY(), P::Sync, 2);
        EXPECT_EQ(ui.Values(P::Sync).back(), 0.0f);
        Host.Close(ui);
    }
}

TEST_F(UIWindowTest, CommandsAndKeysSendPulsesThatStandLongEnough) {
    UIHost::Instance &ui = OpenShown();
    const WidgetLayout l = Layout(ui);
    // An embedding host gives its window the keyboard focus; the keys reach the UI inside it.
    XSetInputFocus(Host.Display, ui.Parent, RevertToParent, CurrentTime);
    struct Case {
        const char *What;
        std::string Key;
        uint32_t Port;
    };
    // (Names as the command table says them.)
    const Case cases[] = {
        {"Push", "", P::Push},
        {"Clear", "", P::Clear},
        {"Breed", "", P::Breed},
        {"Undo", "", P::Undo},
        {"Redo", "", P::Redo},
        {"Ctrl+Z", "ctrl+z", P::Undo},
        {"Ctrl+Y", "ctrl+y", P::Redo},
        {"Ctrl+Shift+Z", "ctrl+shift+z", P::Redo},
    };
    const Widget *Message = l.Labelled("Generations: 0");
    ASSERT_NE(Message, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const size_t before = ui.Values(c.Port).size();
        if (c.Key.empty()) {
            Click(ui, c.What);
        } else {
            int ox, oy;
            Host.Origin(ui.Widget, ox, oy);
            ASSERT_EQ(Host.Xdo("mousemove " + std::to_string(ox + Message->CX()) + " " +
                               std::to_string(oy + Message->CY()) + " key " + c.Key),
                      0);
        }
        ASSERT_TRUE(Host.IdleUntil([&] { return ui.Values(c.Port).size() >= before + 2; }));
        const std::vector<float> v = ui.Values(c.Port);
        EXPECT_EQ(v[before], 1.0f);
        EXPECT_EQ(v[before + 1], 0.0f);
    }
    for (uint32_t p : {P::Push, P::Clear, P::Breed}) EXPECT_EQ(ui.Values(p).size(), 2u) << "port " << p;
    EXPECT_EQ(ui.Values(P::Undo).size(), 4u);
    EXPECT_EQ(ui.Values(P::Redo).size(), 6u);

    // Three quick presses make three pulses, each level standing at least 100 ms.
    const size_t from = ui.Writes.size();
    const Widget *Push = l.Labelled("Push");
    for (int k = 0; k < 3; ++k) ClickAt(ui, Push->CX(), Push->CY());
    ASSERT_TRUE(Host.IdleUntil([&] { return ui.Values(P::Push).size() >= 8; }, 5.0));
    Host.IdleFor(0.3);
    std::vector<UIHost::PortWrite> pulses;
    for (size_t k = from; k < ui.Writes.size(); ++k)
        if (ui.Writes[k].Port == P::Push) pulses.push_back(ui.Writes[k]);
    ASSERT_EQ(pulses.size(), 6u);
    for (size_t k = 0; k < pulses.size(); ++k) {
        EXPECT_EQ(pulses[k].Value(), k % 2 ? 0.0f : 1.0f) << "write " << k;
        if (k) {
            EXPECT_GE(pulses[k].At - pulses[k - 1].At, std::chrono::milliseconds(100)) << "write " << k;
        }
    }
}

TEST_F(UIWindowTest, CloseHidesTheUiAndTheShowInterfaceBringsItBack) {
    UIHost::Instance &ui = OpenShown();
    EXPECT_FALSE(ui.Closed);
    Click(ui, "Close");
    ASSERT_TRUE(Host.IdleUntil([&] { return ui.Closed; }));
    EXPECT_FALSE(Host.Viewable(ui.Widget));
    ui.Closed = false;
    Host.Shower->show(ui.Handle);
    EXPECT_TRUE(Host.IdleUntil([&] { return Host.Viewable(ui.Widget); }));
    EXPECT_FALSE(ui.Closed);
}

TEST_F(UIWindowTest, SeveralUisInOneProcessAndClosingOneLeavesTheOthers) {
    UIHost::Instance &a = OpenShown(0, 0);
    UIHost::Instance &b = OpenShown(0, 420);
    UIHost::Instance &c = OpenShown(300, 600);
    const Widget Push = *Layout(b).Labelled("Push");
    ClickFor(b, Push.CX(), Push.CY(), P::Push);
    EXPECT_TRUE(a.Values(P::Push).empty());
    EXPECT_TRUE(c.Values(P::Push).empty());

    Host.Close(b);
    Host.SendPattern(a, 0, "O+Oo-O");
    EXPECT_TRUE(Says(a, "Plays: no, silent"));
    const Widget Third = Layout(c).Rolls()[3];
    ClickFor(c, Third.CX(), Third.CY(), P::Pattern);
    EXPECT_EQ(c.Values(P::Pattern).back(), 2.0f);
    const Widget Breed = *Layout(a).Labelled("Breed");
    ClickFor(a, Breed.CX(), Breed.CY(), P::Breed);
    EXPECT_TRUE(c.Values(P::Breed).empty());

    // A host that destroys its window before the UI's cleanup.
    XDestroyWindow(Host.Display, a.Parent);
    a.Parent = 0;
    XSync(Host.Display, False);
    Host.Close(a);
    ClickFor(c, Push.CX(), Push.CY(), P::Push);
}

TEST_F(UIWindowTest, ShowInterfaceOpensAWindowOfItsOwnThatCloseCloses) {
    UIHost::Instance &ui = Host.Open(false);
    ASSERT_NE(ui.Handle, nullptr);
    EXPECT_EQ(ui.Widget, 0u);
    EXPECT_EQ(ui.Writes.size(), 1u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "shown again" : "first shown");
        ui.Closed = false;
        Host.Shower->show(ui.Handle);
        Window w = 0;
        ASSERT_TRUE(Host.IdleUntil(
            [&] { return (w = Host.FindTopLevel("gremmel")) && Host.Viewable(w) && Host.Layout(w).Width > 0; }));
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(Host.Display, w, &a));
        EXPECT_EQ(a.width, Width);
        EXPECT_EQ(a.height, Height);
        ASSERT_TRUE(Host.ClickLabelled(w, "Close"));
        ASSERT_TRUE(Host.IdleUntil([&] { return ui.Closed; }));
        Host.Shower->hide(ui.Handle);
        EXPECT_TRUE(Host.IdleUntil([&] { return !Host.FindTopLevel("gremmel"); }));
    }
}

}  // namespace
