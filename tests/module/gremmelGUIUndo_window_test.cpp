// Undo and redo from the module window on a real X server: real key presses through
// xdotool change the patterns and the displays on screen back and forth, whichever
// control has the keyboard focus, and other keys leave the patterns alone.
#include <string>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "module/gremmelGUI.h"
#include "support/ModuleRig.h"
#include "support/XTest.h"

namespace {

class gremmelGUIUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gui = static_cast<gremmelGUI *>(Module.CreateGUI());
        // Key releases counted, so a test knows when its keys are through.
        xtest::CountDelivered(FL_KEYUP);
        ASSERT_TRUE(xtest::ShowAndWait(Gui));
        xtest::ScreenOrigin(Gui, X, Y);
    }
    void TearDown() override {
        Fl::event_dispatch(nullptr);
        delete Gui;
    }

    // xdotool at window coordinates (x, y): without a window manager the keyboard follows
    // the pointer, so keys go where the pointer is.
    void At(int x, int y, const std::string &What, int Releases) {
        const int Before = xtest::Delivered();
        ASSERT_EQ(0, xtest::Xdotool("mousemove " + std::to_string(X + x) + " " + std::to_string(Y + y) + " " + What));
        ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::Delivered() >= Before + Releases; }));
        xtest::Flush();
    }
    void Key(const std::string &Keys, int Releases = 2) { At(150, 130, "key " + Keys, Releases); }
    // What the four displays show on screen now.
    xtest::Image Displays() { return xtest::Grab(Gui, 4, 22, 215, 215); }

    ModuleRig Rig{256, 44100, false};
    gremmel &Module = Rig.Module;
    gremmelGUI *Gui = nullptr;
    int X = 0, Y = 0;
};

}  // namespace

TEST_F(gremmelGUIUndoTest, CtrlZAndCtrlYTakeTheDisplaysBackAndForth) {
    Module.Push();
    Module.Push();
    xtest::Flush();
    const xtest::Image Two = Displays();
    const std::string Text = Gui->DisplayText[0];
    Module.Push();
    xtest::Flush();
    const xtest::Image Three = Displays();
    ASSERT_NE(Two.Pixels, Three.Pixels);

    Key("ctrl+z");
    EXPECT_EQ(2, Module.Generations);
    EXPECT_EQ(Text, Gui->DisplayText[0]);
    EXPECT_EQ(Two.Pixels, Displays().Pixels);

    Key("ctrl+y");
    EXPECT_EQ(3, Module.Generations);
    EXPECT_EQ(Three.Pixels, Displays().Pixels);

    Key("ctrl+z");
    Key("ctrl+shift+z", 3);
    EXPECT_EQ(3, Module.Generations);
    EXPECT_EQ(Three.Pixels, Displays().Pixels);

    // Nothing left to redo, then back past every command to the start.
    Key("ctrl+y");
    EXPECT_EQ(3, Module.Generations);
    for (int i = 0; i < 4; ++i) Key("ctrl+z");
    EXPECT_EQ(0, Module.Generations);
    EXPECT_EQ("0", Gui->DisplayText[0]);
}

TEST_F(gremmelGUIUndoTest, UndoWorksWhileADisplayHasTheFocusAndOtherKeysDoNothing) {
    Module.Push();
    xtest::Flush();
    // A click on a display gives it the keyboard focus; the select state stays as it was.
    At(40, 60, "click 1", 0);
    ASSERT_TRUE(xtest::WaitUntil([&] { return Fl::focus() == Gui->PatternDisplay[0]; }));
    Key("z", 1);
    Key("y", 1);
    Key("shift+z");
    Key("alt+z");
    EXPECT_EQ(1, Module.Generations);
    Key("ctrl+z");
    EXPECT_EQ(0, Module.Generations);
    EXPECT_EQ("0", Gui->DisplayText[0]);
    Key("ctrl+y");
    EXPECT_EQ(1, Module.Generations);
    EXPECT_EQ(0, Module.Current);
}

TEST_F(gremmelGUIUndoTest, EachWindowUndoesItsOwnModuleWhileAnyIsOpen) {
    gremmel Other;
    Other.Initialise(&Rig.Host);
    gremmelGUI *Second = static_cast<gremmelGUI *>(Other.CreateGUI());
    Second->position(X + 300, Y);
    ASSERT_TRUE(xtest::ShowAndWait(Second));
    Module.Push();
    Other.Push();
    Other.Push();

    At(300 + 150, 130, "key ctrl+z", 2);
    EXPECT_EQ(1, Module.Generations);
    EXPECT_EQ(1, Other.Generations);

    // The first window gone, the keys still reach the second.
    delete Gui;
    Gui = nullptr;
    At(300 + 150, 130, "key ctrl+z", 2);
    EXPECT_EQ(0, Other.Generations);
    At(300 + 150, 130, "key ctrl+y", 2);
    EXPECT_EQ(1, Other.Generations);
    EXPECT_EQ(1, Module.Generations);
    delete Second;
}
