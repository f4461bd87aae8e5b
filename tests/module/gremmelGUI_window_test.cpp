// The module window on a real X server, driving a real module: layout and colours read
// back from the screen, the displays' line breaking, the select buttons as a radio group,
// the controls' round trip through the module, and the read-back after a patch load.
#include <sstream>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "module/gremmelGUI.h"
#include "support/TestHost.h"
#include "support/XTest.h"
#include "widgets/Fl_DragBar.H"

namespace {

using xtest::ToRgb;

// The line breaking as a reader states it: a newline before every 20th character.
std::string Broken(const std::string &s) {
    // The newline is added only when a 20th character arrives, so a text of exactly 19 or 38
    // characters gets none at its end. 39 characters become lines of 19, 19 and 1.
    std::string out;
    int count = 0;
    for (char c : s) {
        if (count > 18) out += '\n', count = 0;
        out += c, ++count;
    }
    return out;
}

// Holds one module and its window. The window is created but not shown in SetUp, since several
// tests need its state before the first draw, and TearDown deletes it while the module it drives
// is still alive.
class gremmelGUITest : public ::testing::Test {
protected:
    void SetUp() override {
        Module.Initialise(&Host);
        Gui = static_cast<gremmelGUI *>(Module.CreateGUI());
        // Mouse releases counted, so a test knows when its click is over.
        xtest::CountDelivered(FL_RELEASE);
    }
    void TearDown() override {
        Fl::event_dispatch(nullptr);
        delete Gui;
    }

    bool Show() { return xtest::ShowAndWait(Gui); }
    // Drawing is when the window looks at the module's change flag, so this gives it one chance to
    // do so without calling UpdateValues.
    void Redraw() {
        Gui->redraw();
        xtest::Flush();
    }
    // A real mouse click at window coordinates (x, y).
    void Click(int x, int y) {
        int sx, sy;
        xtest::ScreenOrigin(Gui, sx, sy);
        // The count has to be taken before xdotool runs, because the release arrives from another
        // process at its own time. A failed ASSERT here leaves only this helper, not the calling
        // test.
        const int released = xtest::Delivered();
        ASSERT_EQ(xtest::Xdotool("mousemove " + std::to_string(sx + x) + " " + std::to_string(sy + y) + " click 1"), 0);
        ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::Delivered() > released; }));
        xtest::Flush();
    }
    // Reads the buttons themselves and not the module, so a result with no entry or several shows
    // a broken radio group.
    std::vector<int> Lit() const {
        std::vector<int> lit;
        for (int p = 0; p < 4; ++p)
            if (Gui->SelectButton[p]->value()) lit.push_back(p);
        return lit;
    }

    // Declared before Module, so it is built first and destroyed last; the module is given a
    // pointer to it.
    HostInfo Host = TestHost();
    gremmel Module;
    gremmelGUI *Gui = nullptr;
};

TEST_F(gremmelGUITest, PanelHoldsTheControlsInOrderAtTheirPlaces) {
    // FLTK adds new widgets to the current group. If the window's constructor left its group open,
    // the next widget created anywhere would end up inside it.
    EXPECT_EQ(Fl_Group::current(), nullptr);
    ASSERT_EQ(Gui->children(), 3);
    EXPECT_EQ(Gui->child(2), Gui->Panel);
    EXPECT_EQ(Gui->Panel->user_data(), Gui);

    struct Place {
        Fl_Widget *w;
        int x, y, wd, ht;
    };
    // The order is that of the panel's children, which FLTK follows when it draws and moves the
    // focus; note that select button 3 comes before 2. Positions are relative to the window, so
    // they match the coordinates used for clicks and pixel reads.
    const Place order[] = {
        {Gui->NoteCutButton, 169, 120, 45, 20},     {Gui->SpeedSlider, 6, 118, 65, 10},
        {Gui->MutationSlider, 6, 132, 65, 10},      {Gui->PatternDisplay[0], 4, 22, 90, 90},
        {Gui->PatternDisplay[1], 129, 22, 90, 90},  {Gui->PatternDisplay[2], 4, 147, 90, 90},
        {Gui->PatternDisplay[3], 129, 147, 90, 90}, {Gui->SelectButton[0], 94, 92, 20, 20},
        {Gui->SelectButton[1], 129, 112, 20, 20},   {Gui->SelectButton[3], 109, 147, 20, 20},
        {Gui->SelectButton[2], 74, 127, 20, 20},    {Gui->BreedButton, 97, 116, 29, 28},
        {Gui->ClearButton, 97, 60, 29, 28},         {Gui->PushButton, 97, 22, 29, 28},
    };
    ASSERT_EQ(Gui->Panel->children(), 14);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const Place &p = order[i];
        EXPECT_EQ(Gui->Panel->child(i), p.w);
        EXPECT_EQ(p.w->x(), p.x);
        EXPECT_EQ(p.w->y(), p.y);
        EXPECT_EQ(p.w->w(), p.wd);
        EXPECT_EQ(p.w->h(), p.ht);
    }
    // Addresses are compared, not values: each button must point into the class's own Numbers
    // array, at the entry for its pattern.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Gui->SelectButton[p]->user_data(), &gremmelGUI::Numbers[p]);
    EXPECT_STREQ(Gui->BreedButton->label(), "@");
    EXPECT_STREQ(Gui->ClearButton->label(), "E");
    EXPECT_STREQ(Gui->PushButton->label(), "+");
    EXPECT_STREQ(Gui->DragBar->label(), "gremmel");
}

TEST_F(gremmelGUITest, DrawsBlackPanelGreenDisplaysAndTheLitSelectButton) {
    ASSERT_TRUE(Show());
    const xtest::Rgb black = ToRgb(0), green = ToRgb(60), lit = ToRgb(86);
    const xtest::Image img = xtest::Grab(Gui);
    ASSERT_EQ(img.Width, 223);

    // Both points lie in the gap between the left and right displays, clear of the buttons there,
    // so they show the bare panel.
    EXPECT_TRUE(xtest::ColorNear(img.At(120, 100), black));
    EXPECT_TRUE(xtest::ColorNear(img.At(110, 238), black));
    // The window's own box is flat: its border is plain window colour, no bevel.
    EXPECT_TRUE(xtest::ColorNear(img.At(0, 230), ToRgb(FL_GRAY)));
    // Displays showing "0": green below their first line.
    for (auto [x, y] : {std::pair{50, 100}, {200, 100}, {50, 230}, {200, 230}})
        EXPECT_TRUE(xtest::ColorNear(img.At(x, y), green)) << x << "," << y;
    // Pattern 0 is selected in a new module, so its button alone has the lit colour; the next
    // three points are inside buttons 1, 3 and 2.
    EXPECT_TRUE(xtest::ColorNear(img.At(103, 101), lit));
    for (auto [x, y] : {std::pair{138, 121}, {118, 156}, {83, 136}})
        EXPECT_TRUE(xtest::ColorNear(img.At(x, y), green)) << x << "," << y;
    EXPECT_TRUE(xtest::ColorNear(img.At(99, 24), green));
    // NoteCut is off: green around its small label.
    EXPECT_TRUE(xtest::ColorNear(img.At(170, 121), green));

    // The drag bar shows the module's name: dark label pixels around its middle.
    const xtest::Image bar = xtest::Grab(Gui, 60, 2, 103, 16);
    // Counts dark pixels with a wide tolerance instead of comparing a picture, so the check does
    // not depend on the exact shape of the font.
    EXPECT_GT(bar.Count(ToRgb(FL_BLACK), 80), 30);

    // The speed slider sits at 0 (a step every half second): its right end is empty track;
    // at full speed it is the filled part.
    EXPECT_TRUE(xtest::ColorNear(img.At(68, 123), green));
    // The slider shows 1 minus the step time, so a step time of 0 puts it at its right end.
    // Setting the module does not move the slider; UpdateValues does.
    Module.SetStepTime(0.0f);
    Gui->UpdateValues();
    xtest::Flush();
    EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(Gui, 68, 123), lit));
}

TEST_F(gremmelGUITest, SetDisplayTextBreaksLinesOfNineteen) {
    const std::string a19(19, 'a'), b(1, 'b');
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"", ""},
        {a19, a19},
        {a19 + b, a19 + "\n" + b},
        {a19 + a19, a19 + "\n" + a19},
        {a19 + a19 + "+-O", a19 + "\n" + a19 + "\n+-O"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.size());
        Gui->SetDisplayText(2, c.in);
        EXPECT_EQ(Gui->DisplayText[2], c.shown);
        EXPECT_EQ(std::string(Gui->PatternDisplay[2]->value()), c.shown);
    }
    // The last text wins, and only its own display changes.
    Gui->SetDisplayText(1, "first text that is long enough to wrap");
    // A shorter text must leave no tail of the longer one before it.
    Gui->SetDisplayText(1, "0+");
    EXPECT_EQ(std::string(Gui->PatternDisplay[1]->value()), "0+");
    EXPECT_EQ(std::string(Gui->PatternDisplay[0]->value()), "0");
    EXPECT_EQ(Gui->DisplayText[2], cases[4].shown);
    // Numbers the module never passes change nothing.
    Gui->SetDisplayText(4, "x");
    // 4 and -1 are the nearest numbers outside the displays 0 to 3, so an index used unchecked
    // would reach beyond the arrays.
    Gui->SetDisplayText(-1, "x");
    for (int p = 0; p < 4; ++p) EXPECT_NE(Gui->DisplayText[p], "x");
}

TEST_F(gremmelGUITest, LongPatternsKeepTheirWholeTextAndShowTheirHead) {
    std::string s;
    // The symbols repeat every 7 characters and lines hold 19, so neighbouring lines differ and a
    // shifted or missing line shows up in the comparison.
    for (int i = 0; i < 200000; ++i) s += "0+-.O!o"[i % 7];
    Gui->SetDisplayText(0, s);
    EXPECT_EQ(Gui->DisplayText[0], Broken(s));
    // The widget gets only a leading part of the text, while DisplayText keeps all of it. The cut
    // must fall right before a newline, and the 2000 characters asked for below are 100 lines of
    // 19 plus their newlines.
    const std::string shown = Gui->PatternDisplay[0]->value();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(Gui->DisplayText[0].compare(0, shown.size(), shown), 0);
    // Whole lines only, many more than the display can show at once.
    EXPECT_EQ(Gui->DisplayText[0][shown.size()], '\n');
    EXPECT_GT(shown.size(), 100u * 20u);

    ASSERT_TRUE(Show());
    Gui->SetDisplayText(3, s.substr(0, 300));
    xtest::Flush();
    // Display 0 still holds the long text here. It is then given only the first 300 characters, 16
    // lines, and must look the same: what lies below the visible lines may not change the picture.
    const xtest::Image head = xtest::Grab(Gui, 4, 22, 90, 90);
    Gui->SetDisplayText(3, s);
    Gui->SetDisplayText(0, s.substr(0, 300));
    xtest::Flush();
    // Display 0 now holds what display 3 held; display 3 shows the same first lines.
    EXPECT_EQ(xtest::Grab(Gui, 4, 22, 90, 90).Pixels, head.Pixels);
}

TEST_F(gremmelGUITest, SelectButtonsActAsARadioGroup) {
    ASSERT_TRUE(Show());
    const int centre[4][2] = {{104, 102}, {139, 122}, {84, 137}, {119, 157}};
    // The repeated 2 and 1 press a button that is already lit, which must stay lit and not toggle
    // off.
    for (int p : {2, 2, 3, 0, 1, 1}) {
        SCOPED_TRACE(p);
        Click(centre[p][0], centre[p][1]);
        EXPECT_EQ(Lit(), std::vector<int>{p});
        EXPECT_EQ(Module.GetCurrent(), p);
        EXPECT_TRUE(xtest::ColorNear(xtest::PixelAt(Gui, centre[p][0], centre[p][1]), ToRgb(86)));
    }
}

TEST_F(gremmelGUITest, ControlsGoToTheModuleAndComeBack) {
    struct Case {
        Fl_Slider *gremmelGUI::*slider;
        double moved, readBack;
    } cases[] = {
        {&gremmelGUI::MutationSlider, 0.029, 0.02}, {&gremmelGUI::MutationSlider, 0.02, 0.01},
        {&gremmelGUI::MutationSlider, 1.0, 1.0},    {&gremmelGUI::SpeedSlider, 0.37, 0.37},
        {&gremmelGUI::SpeedSlider, 0.0, 0.0},       {&gremmelGUI::SpeedSlider, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moved);
        Fl_Slider *s = Gui->*c.slider;
        s->value(c.moved);
        // Setting a slider's value in code does not run its callback, so the module hears of it
        // only through this call.
        s->do_callback();
        // Moves the slider away, so that the value checked below can only have come back from the
        // module.
        s->value(0.5);
        Gui->UpdateValues();
        EXPECT_NEAR(s->value(), c.readBack, 1e-6);
    }
    // What the last case of each slider left behind: mutation 1.0 is 100 percent, speed 1.0 is a
    // step time of 0.
    EXPECT_EQ(Module.Mutation, 100);
    EXPECT_NEAR(Module.StepTime, 0.0f, 1e-7);

    // Real presses: the slider's right end is full speed, NoteCut toggles the module's switch.
    ASSERT_TRUE(Show());
    Click(70, 123);
    EXPECT_NEAR(Gui->SpeedSlider->value(), 1.0, 0.02);
    EXPECT_NEAR(Module.GetStepTime(), 1.0 - Gui->SpeedSlider->value(), 1e-6);
    Click(190, 130);
    EXPECT_TRUE(Module.GetNoteCut());
    Click(190, 130);
    EXPECT_FALSE(Module.GetNoteCut());
}

TEST_F(gremmelGUITest, FirstDrawShowsTheModuleThenOnlyFlaggedChanges) {
    // Before the first draw the sliders hold the window's own starting values, not the module's:
    // mutation reads 0.2 here and 0.02 once the window has been shown.
    EXPECT_DOUBLE_EQ(Gui->SpeedSlider->value(), 0.2);
    EXPECT_DOUBLE_EQ(Gui->MutationSlider->value(), 0.2);
    EXPECT_EQ(Lit(), std::vector<int>{0});
    EXPECT_EQ(Gui->NoteCutButton->value(), 0);
    EXPECT_FALSE(Module.GetNoteCut());
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Gui->DisplayText[p], "0");

    Module.SetCurrent(2);
    Module.SetStepTime(0.5f);
    ASSERT_TRUE(Show());
    EXPECT_NEAR(Gui->SpeedSlider->value(), 0.5, 1e-6);
    EXPECT_NEAR(Gui->MutationSlider->value(), 0.02, 1e-6);
    EXPECT_EQ(Lit(), std::vector<int>{2});

    // SetCurrent does not raise the change flag, so a redraw alone keeps button 2 lit. Only after
    // SetValueChanged(true) does the next draw read the module again.
    Module.SetCurrent(1);
    Redraw();
    EXPECT_EQ(Lit(), std::vector<int>{2});
    Module.SetValueChanged(true);
    Redraw();
    EXPECT_EQ(Lit(), std::vector<int>{1});
}

TEST_F(gremmelGUITest, PatchLoadReadsBackEverythingButNoteCut) {
    gremmel source;
    source.SetNoteCut(false);
    source.SetStepTime(0.4f);
    source.SetMutation(0.5f);
    source.SetCurrent(3);
    std::stringstream patch;
    source.StreamOut(patch);

    Gui->NoteCutButton->value(1);
    Gui->NoteCutButton->do_callback();
    ASSERT_TRUE(Module.GetNoteCut());
    // The window is never shown in this test, so the values read back below come with the load
    // itself and not with a draw.
    Module.StreamIn(patch);

    EXPECT_FALSE(Module.GetNoteCut());
    // The loaded patch switches the module's NoteCut off, but the button keeps the state the user
    // gave it, so the two differ after a load.
    EXPECT_EQ(Gui->NoteCutButton->value(), 1);
    EXPECT_NEAR(Gui->SpeedSlider->value(), 0.6, 1e-6);
    EXPECT_NEAR(Gui->MutationSlider->value(), 0.5, 1e-6);
    EXPECT_EQ(Lit(), std::vector<int>{3});
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Gui->DisplayText[p], Broken(source.Patterns[p].CurrentString));
}

TEST_F(gremmelGUITest, ACurrentOutsideTheFourPatternsLightsNoButton) {
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        // Written straight into the field, so the window meets the raw number: it may not use it
        // as a button index, and must also turn off the button that was lit.
        Module.Current = bad;
        Gui->UpdateValues();
        EXPECT_TRUE(Lit().empty());
    }
}

TEST_F(gremmelGUITest, HidingAndShowingKeepsTheControls) {
    ASSERT_TRUE(Show());
    // The widgets are set without their callbacks, so the module still holds other values. If
    // showing the window again read the module once more, these settings would be lost.
    Gui->SelectButton[0]->value(0);
    Gui->SelectButton[3]->value(1);
    Gui->NoteCutButton->value(1);
    Gui->SpeedSlider->value(0.75);
    Gui->SetDisplayText(1, "0+0+");
    Gui->hide();
    ASSERT_TRUE(Show());
    EXPECT_EQ(Lit(), std::vector<int>{3});
    EXPECT_EQ(Gui->NoteCutButton->value(), 1);
    EXPECT_DOUBLE_EQ(Gui->SpeedSlider->value(), 0.75);
    EXPECT_EQ(std::string(Gui->PatternDisplay[1]->value()), "0+0+");
}

TEST_F(gremmelGUITest, CommandButtonsRefreshTheDisplaysThroughTheModule) {
    ASSERT_TRUE(Show());
    const xtest::Image before = xtest::Grab(Gui, 4, 22, 90, 90);
    struct Press {
        const char *name;
        int x, y, generations;
    } presses[] = {{"+", 111, 36, 1}, {"+", 111, 36, 2}, {"@", 111, 130, 2}, {"E", 111, 74, 1}};
    // Push adds a generation, Breed leaves the count alone and Clear ends at 1 whatever came
    // before, hence 1, 2, 2, 1. Nothing here calls UpdateValues: the module itself must refresh
    // the displays after each command.
    for (const Press &p : presses) {
        SCOPED_TRACE(p.name);
        const std::string old = Module.Patterns[1].CurrentString;
        Click(p.x, p.y);
        EXPECT_EQ(Module.Generations, p.generations);
        EXPECT_NE(Module.Patterns[1].CurrentString, old);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(Gui->DisplayText[n], Broken(Module.Patterns[n].CurrentString));
        // True for the first press only, as p is a reference into the array; a copy would never
        // compare equal.
        if (&p == presses) {
            EXPECT_NE(xtest::Grab(Gui, 4, 22, 90, 90).Pixels, before.Pixels);
        }
    }
}

}  // namespace
