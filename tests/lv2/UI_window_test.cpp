// The LV2 UI in a small host of our own on a real X server: embedded under the host's
// window it shows the module window, asks the plug-in for everything, shows what the
// plug-in reports, and turns real clicks and keys into port writes (controls as values,
// commands as 1-then-0 pulses). "X" closes it, several UIs live in one process, and the
// show interface opens a window of its own.
#include <cstdlib>
#include <string>
#include <vector>

#include "instrument/Refusal.h"
#include "lv2/shared/gremmelPorts.h"
#include "support/UIHost.h"

namespace {

using xtest::Rgb;
using xtest::ToRgb;
namespace P = gremmelPorts;

const Rgb Green = ToRgb(60);
const Rgb Lit = ToRgb(86);

struct Box {
    int X, Y, W, H;
    int CX() const { return X + W / 2; }
    int CY() const { return Y + H / 2; }
};
const Box Displays[4] = {{4, 22, 90, 90}, {129, 22, 90, 90}, {4, 147, 90, 90}, {129, 147, 90, 90}};
const Box Selects[4] = {{94, 92, 20, 20}, {129, 112, 20, 20}, {74, 127, 20, 20}, {109, 147, 20, 20}};
const Box PushBox{97, 22, 29, 28}, ClearBox{97, 60, 29, 28}, BreedBox{97, 116, 29, 28};
const Box NoteCutBox{169, 120, 45, 20}, SpeedBox{6, 118, 65, 10}, MutationBox{6, 132, 65, 10};
const Box RefusalLine{4, 240, 215, 14};

class UIWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ready()) << "cannot load " << UIHost::BundleUi() << ": " << dlerror(); }

    // Opens an embedded UI and waits until its four displays are drawn.
    UIHost::Instance &OpenDrawn(int x = 40, int y = 40) {
        UIHost::Instance &ui = Host.Open(true, x, y);
        EXPECT_NE(ui.Handle, nullptr);
        EXPECT_TRUE(Host.IdleUntil([&] { return Greenness(ui, 0) > 0.9 && Greenness(ui, 3) > 0.9; }));
        return ui;
    }
    xtest::Image Grab(UIHost::Instance &ui, const Box &b) { return Host.GrabUi(ui.Widget, b.X, b.Y, b.W, b.H); }
    double Greenness(UIHost::Instance &ui, int display) {
        const xtest::Image img = Grab(ui, Displays[display]);
        return img.Pixels.empty() ? 0.0 : double(img.Count(Green, 8)) / double(img.Pixels.size());
    }
    bool IsLit(UIHost::Instance &ui, const Box &b) {
        return xtest::Near(Host.GrabUi(ui.Widget, b.CX(), b.Y + 2, 1, 1).At(0, 0), Lit, 8);
    }
    // Clicks and idles until the UI has written to port, at least `count` values in all.
    void ClickFor(UIHost::Instance &ui, const Box &b, uint32_t port, size_t count = 1) {
        ASSERT_EQ(Host.Click(ui.Widget, b.CX(), b.CY()), 0);
        ASSERT_TRUE(Host.IdleUntil([&] { return ui.Values(port).size() >= count; })) << "no write to port " << port;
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

TEST_F(UIWindowTest, OpensInsideTheParentAsksForEverythingAndShowsFourGreenDisplays) {
    UIHost::Instance &ui = OpenDrawn();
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
    // The module window's 242 rows, the refusal line and the instrument's strip below them.
    EXPECT_EQ(ui.Width, 223);
    EXPECT_EQ(ui.Height, 354);

    // The first write asks for everything: an object of type Request on midi_in.
    ASSERT_FALSE(ui.Writes.empty());
    const UIHost::PortWrite &first = ui.Writes.front();
    EXPECT_EQ(first.Port, P::MidiIn);
    EXPECT_EQ(first.Format, Host.URIs.AtomEventTransfer);
    ASSERT_GE(first.Data.size(), sizeof(LV2_Atom_Object));
    EXPECT_EQ(first.Atom()->type, Host.URIs.AtomObject);
    EXPECT_EQ(reinterpret_cast<const LV2_Atom_Object *>(first.Atom())->body.otype, Host.URIs.RequestType);
    EXPECT_EQ(ui.Writes.size(), 1u);

    for (int d = 0; d < 4; ++d) EXPECT_GT(Greenness(ui, d), 0.9) << "display " << d;
    EXPECT_TRUE(IsLit(ui, Selects[0]));
    EXPECT_FALSE(IsLit(ui, NoteCutBox));
}

// The line below the module window says what was refused, until a report clears it.
TEST_F(UIWindowTest, TheRefusalLineShowsTheLastRefusalUntilItIsCleared) {
    UIHost::Instance &ui = OpenDrawn();
    const xtest::Rgb Black = ToRgb(FL_BLACK);
    auto Written = [&] {
        const xtest::Image img = Grab(ui, RefusalLine);
        return int(img.Pixels.size()) - img.Count(Black, 24);
    };
    EXPECT_EQ(Written(), 0);
    Host.SendStatus(ui, 0, 3, 0.0f, 2, false, 1, Refusal::PushTooLong);
    ASSERT_TRUE(Host.IdleUntil([&] { return Written() > 40; }));
    const std::vector<xtest::Rgb> Push = Grab(ui, RefusalLine).Pixels;
    Host.SendStatus(ui, 0, 3, 0.0f, 2, false, 2, Refusal::BreedTooLong);
    ASSERT_TRUE(Host.IdleUntil([&] { return Grab(ui, RefusalLine).Pixels != Push && Written() > 40; }));
    const std::vector<xtest::Rgb> Breed = Grab(ui, RefusalLine).Pixels;
    Host.SendStatus(ui, 0, 3, 0.0f, 2, false, 3, Refusal::StateCut);
    ASSERT_TRUE(Host.IdleUntil([&] { return Grab(ui, RefusalLine).Pixels != Breed && Written() > 40; }));
    Host.SendStatus(ui, 0, 3, 0.0f, 2, false, 3, 0);
    EXPECT_TRUE(Host.IdleUntil([&] { return Written() == 0; }));
    for (int d = 0; d < 4; ++d) EXPECT_GT(Greenness(ui, d), 0.9) << "display " << d;
}

TEST_F(UIWindowTest, ShowsWhatThePluginReports) {
    UIHost::Instance &ui = OpenDrawn();
    const std::vector<xtest::Rgb> before = Grab(ui, Displays[1]).Pixels;
    Host.SendPattern(ui, 1, std::string(19 * 12, 'O'));
    ASSERT_TRUE(Host.IdleUntil([&] { return Grab(ui, Displays[1]).Pixels != before; }));
    EXPECT_LT(Greenness(ui, 1), 0.9);
    EXPECT_GT(Greenness(ui, 0), 0.9);

    Host.SendStatus(ui, 2, 5, 0.25f, 75, true);
    ASSERT_TRUE(Host.IdleUntil([&] { return IsLit(ui, Selects[2]); }));
    for (int p : {0, 1, 3}) EXPECT_FALSE(IsLit(ui, Selects[p])) << "select " << p;
    EXPECT_TRUE(IsLit(ui, NoteCutBox));
    // The sliders filled a quarter and three quarters: the lit part, as a width (the label
    // covers a few of its pixels).
    auto filled = [&](const Box &s) { return double(Grab(ui, s).Count(Lit, 8)) / s.H; };
    EXPECT_NEAR(filled(SpeedBox), 0.25 * SpeedBox.W, 6.0);
    EXPECT_NEAR(filled(MutationBox), 0.75 * MutationBox.W, 6.0);

    // A report the UI cannot use changes nothing: a pattern out of range, a text of the wrong
    // type, a message cut short, an atom on another port.
    const std::vector<xtest::Rgb> shown = Grab(ui, Displays[1]).Pixels;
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
    Host.Descriptor->port_event(ui.Handle, P::Generations, sizeof(float), 0, &buf);
    Host.IdleFor(0.2);
    EXPECT_EQ(Grab(ui, Displays[1]).Pixels, shown);
    for (int d : {0, 2, 3}) EXPECT_GT(Greenness(ui, d), 0.9) << "display " << d;
}

TEST_F(UIWindowTest, ControlsWriteTheirPorts) {
    UIHost::Instance &ui = OpenDrawn();
    ClickFor(ui, Selects[3], P::Pattern);
    EXPECT_EQ(ui.Values(P::Pattern).back(), 3.0f);
    EXPECT_TRUE(IsLit(ui, Selects[3]));
    EXPECT_FALSE(IsLit(ui, Selects[0]));

    ClickFor(ui, NoteCutBox, P::NoteCut);
    EXPECT_EQ(ui.Values(P::NoteCut).back(), 1.0f);
    ClickFor(ui, NoteCutBox, P::NoteCut, 2);
    EXPECT_EQ(ui.Values(P::NoteCut).back(), 0.0f);

    // A click at the middle of a slider's track puts it near the middle.
    ClickFor(ui, SpeedBox, P::Speed);
    EXPECT_NEAR(ui.Values(P::Speed).back(), 0.5f, 0.1f);
    // Moving "S" also picks the pace it drives, on the MIDI plug-in's index of that port.
    ASSERT_FALSE(ui.Values(P::Extra(P::PaceMode, false)).empty());
    EXPECT_EQ(ui.Values(P::Extra(P::PaceMode, false)).back(), float(P::PaceSpeed));
    ClickFor(ui, MutationBox, P::Mutation);
    const float m = ui.Values(P::Mutation).back();
    EXPECT_NEAR(m, 50.0f, 10.0f);
    EXPECT_EQ(m, float(int(m))) << "mutation is a whole percent";
}

// The strip below the module window: the host's port events set its controls, and a click
// writes from there, on the MIDI plug-in's indices.
TEST_F(UIWindowTest, TheInstrumentStripShowsPortEventsAndWritesItsPorts) {
    // The strip starts at row 256, below the module window and its refusal line.
    const Box VelocityUp{206, 308, 12, 10}, SyncBox{6, 332, 52, 20};
    UIHost::Instance &ui = OpenDrawn();
    const uint32_t Velocity = P::Extra(P::Velocity, false);
    const float Twenty = 20.0f;
    Host.Descriptor->port_event(ui.Handle, Velocity, sizeof Twenty, 0, &Twenty);
    ClickFor(ui, VelocityUp, Velocity);
    EXPECT_EQ(ui.Values(Velocity).back(), 21.0f);
    ClickFor(ui, SyncBox, P::Sync);
    EXPECT_EQ(ui.Values(P::Sync).back(), 1.0f);
    const float On = 1.0f;
    Host.Descriptor->port_event(ui.Handle, P::Sync, sizeof On, 0, &On);
    ClickFor(ui, SyncBox, P::Sync, 2);
    EXPECT_EQ(ui.Values(P::Sync).back(), 0.0f);
}

TEST_F(UIWindowTest, CommandsAndKeysSendPulsesThatStandLongEnough) {
    UIHost::Instance &ui = OpenDrawn();
    // An embedding host gives its window the keyboard focus; the keys reach the UI inside it.
    XSetInputFocus(Host.Display, ui.Parent, RevertToParent, CurrentTime);
    struct Case {
        const char *What;
        Box Button;
        std::string Key;
        uint32_t Port;
    };
    const Case cases[] = {
        {"+", PushBox, "", P::Push},
        {"E", ClearBox, "", P::Clear},
        {"@", BreedBox, "", P::Breed},
        {"Ctrl+Z", PushBox, "ctrl+z", P::Undo},
        {"Ctrl+Y", PushBox, "ctrl+y", P::Redo},
        {"Ctrl+Shift+Z", PushBox, "ctrl+shift+z", P::Redo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const size_t before = ui.Values(c.Port).size();
        if (c.Key.empty()) {
            ASSERT_EQ(Host.Click(ui.Widget, c.Button.CX(), c.Button.CY()), 0);
        } else {
            int ox, oy;
            Host.Origin(ui.Widget, ox, oy);
            ASSERT_EQ(
                Host.Xdo("mousemove " + std::to_string(ox + 60) + " " + std::to_string(oy + 125) + " key " + c.Key), 0);
        }
        ASSERT_TRUE(Host.IdleUntil([&] { return ui.Values(c.Port).size() >= before + 2; }));
        const std::vector<float> v = ui.Values(c.Port);
        EXPECT_EQ(v[before], 1.0f);
        EXPECT_EQ(v[before + 1], 0.0f);
    }
    for (uint32_t p : {P::Push, P::Clear, P::Breed, P::Undo}) EXPECT_EQ(ui.Values(p).size(), 2u) << "port " << p;
    EXPECT_EQ(ui.Values(P::Redo).size(), 4u);

    // Three quick presses make three pulses, each level standing at least 100 ms.
    const size_t from = ui.Writes.size();
    for (int k = 0; k < 3; ++k) ASSERT_EQ(Host.Click(ui.Widget, PushBox.CX(), PushBox.CY()), 0);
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

TEST_F(UIWindowTest, DragBarLeavesTheEmbeddedWindowInPlaceAndXClosesTheUi) {
    UIHost::Instance &ui = OpenDrawn();
    int ox, oy;
    Host.Origin(ui.Widget, ox, oy);
    ASSERT_EQ(Host.Xdo("mousemove " + std::to_string(ox + 120) + " " + std::to_string(oy + 10) + " mousedown 1"), 0);
    Host.IdleFor(0.1);
    ASSERT_EQ(Host.Xdo("mousemove " + std::to_string(ox + 170) + " " + std::to_string(oy + 60)), 0);
    Host.IdleFor(0.1);
    ASSERT_EQ(Host.Xdo("mouseup 1"), 0);
    Host.IdleFor(0.1);
    int nx, ny;
    Host.Origin(ui.Widget, nx, ny);
    EXPECT_EQ(nx, ox);
    EXPECT_EQ(ny, oy);

    EXPECT_FALSE(ui.Closed);
    ASSERT_EQ(Host.Click(ui.Widget, 10, 9), 0);
    ASSERT_TRUE(Host.IdleUntil([&] { return ui.Closed; }));
    EXPECT_FALSE(Host.Viewable(ui.Widget));
    // The host may show it again through the show interface.
    ui.Closed = false;
    Host.Shower->show(ui.Handle);
    EXPECT_TRUE(Host.IdleUntil([&] { return Host.Viewable(ui.Widget) && Greenness(ui, 2) > 0.9; }));
    EXPECT_FALSE(ui.Closed);
}

TEST_F(UIWindowTest, SeveralUisInOneProcessAndClosingOneLeavesTheOthers) {
    UIHost::Instance &a = OpenDrawn(40, 40);
    UIHost::Instance &b = OpenDrawn(400, 40);
    UIHost::Instance &c = OpenDrawn(760, 40);
    ClickFor(b, PushBox, P::Push);
    EXPECT_TRUE(a.Values(P::Push).empty());
    EXPECT_TRUE(c.Values(P::Push).empty());

    Host.Close(b);
    Host.SendPattern(a, 0, std::string(100, 'o'));
    EXPECT_TRUE(Host.IdleUntil([&] { return Greenness(a, 0) < 0.9; }));
    ClickFor(c, Selects[2], P::Pattern);
    EXPECT_EQ(c.Values(P::Pattern).back(), 2.0f);
    ClickFor(a, BreedBox, P::Breed);
    EXPECT_TRUE(c.Values(P::Breed).empty());

    // A host that destroys its window before the UI's cleanup.
    XDestroyWindow(Host.Display, a.Parent);
    a.Parent = 0;
    XSync(Host.Display, False);
    Host.Close(a);
    ClickFor(c, PushBox, P::Push);
    EXPECT_GT(Greenness(c, 3), 0.9);
}

TEST_F(UIWindowTest, ShowInterfaceOpensAWindowOfItsOwnThatXCloses) {
    UIHost::Instance &ui = Host.Open(false);
    ASSERT_NE(ui.Handle, nullptr);
    EXPECT_EQ(ui.Widget, 0u);
    EXPECT_EQ(ui.Writes.size(), 1u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "shown again" : "first shown");
        ui.Closed = false;
        Host.Shower->show(ui.Handle);
        Window w = 0;
        ASSERT_TRUE(Host.IdleUntil([&] { return (w = Host.FindTopLevel("PluginGUI")) && Host.Viewable(w); }));
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(Host.Display, w, &a));
        EXPECT_EQ(a.width, 223);
        EXPECT_EQ(a.height, 354);
        EXPECT_TRUE(Host.IdleUntil([&] {
            const xtest::Image img = Host.GrabUi(w, 4, 147, 90, 90);
            return img.Count(Green, 8) > 80 * 80;
        }));
        ASSERT_EQ(Host.Click(w, 10, 9), 0);
        ASSERT_TRUE(Host.IdleUntil([&] { return ui.Closed; }));
        Host.Shower->hide(ui.Handle);
        EXPECT_TRUE(Host.IdleUntil([&] { return !Host.FindTopLevel("PluginGUI"); }));
    }
}

}  // namespace
