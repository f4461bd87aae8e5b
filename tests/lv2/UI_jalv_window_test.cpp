// The LV2 UI in jalv.gtk3 and jalv.qt5 on this test's X server, with a JACK dummy server:
// it opens inside jalv's window (and as a window of its own in the console jalv, which uses
// the show interface) and shows the plug-in's four patterns; a real click on "+" grows them
// (on jalv.qt5, which loads no state, "E" draws new ones; either way the displays change,
// and jalv.gtk3 prints the higher `generations`, which Ctrl+Z takes back through the
// plug-in's `undo`); moving "S" changes the plug-in's `speed` (the plug-in reports it back,
// which jalv.gtk3 dumps, and its notes come faster into a JACK client of the test's own);
// "X" takes the module window away while jalv plays on; two jalv processes with their UIs
// run side by side and closing one leaves the other working. Every server and host this
// test starts is stopped by its pid.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/JackMidiReader.h"
#include "support/JackSession.h"
#include "support/LilvHost.h"
#include "support/UIHost.h"

namespace {

using Events = std::vector<JackMidiReader::Event>;

// Frames between the last Gaps + 1 note-ons, or nothing while fewer have come.
std::vector<long long> LastGaps(const Events &events, std::size_t Gaps) {
    std::vector<long long> Starts, Apart;
    for (const JackMidiReader::Event &e : events)
        if (e.NoteOn()) Starts.push_back(e.Frame);
    for (std::size_t k = Starts.size() > Gaps ? Starts.size() - Gaps : Starts.size(); k < Starts.size(); ++k)
        Apart.push_back(Starts[k] - Starts[k - 1]);
    return Apart;
}

const xtest::Rgb Green = xtest::ToRgb(60);

struct Box {
    int X, Y, W, H;
};
const Box Displays[4] = {{4, 22, 90, 90}, {129, 22, 90, 90}, {4, 147, 90, 90}, {129, 147, 90, 90}};

class UIJalvTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
#ifdef GREMMEL_ASAN
        GTEST_SKIP() << "jalv cannot load a UI built with the address sanitizer";
#endif
        ASSERT_NE(Screen.Display, nullptr);
        Jack.reset(new JackSession);
        ASSERT_TRUE(Jack->Ready()) << Jack->Why();
    }

    // Starts jalv with the MIDI plug-in under JACK name `name` and finds its window (titled
    // with the plug-in's name, the one no earlier Start took) and the module window inside,
    // with four displays drawn and text on each.
    struct Jalv {
        std::unique_ptr<ChildProcess> Process;
        Window Top = 0, Ui = 0;
    };
    void Start(Jalv &j, const std::string &name, const std::vector<std::string> &extra = {}) {
        const bool gtk = GetParam() == "jalv.gtk3", console = GetParam() == "jalv";
        // Line-buffered, so what jalv prints reaches its file as it happens.
        std::vector<std::string> args{"stdbuf", "-oL", GetParam()};
        // jalv.gtk3 prints control output changes and dumps the plug-in's messages;
        // jalv.qt5 has neither and reads no options (it keeps the plug-in's name as its JACK
        // name). The console jalv shows the UI only when asked.
        if (gtk) args.insert(args.end(), {"--print-controls", "-d"});
        if (console) args.push_back("-s");
        const std::string title = console ? "PluginGUI" : "gremmel (MIDI)";
        args.insert(args.end(), {"-n", name, "-x"});
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(GREMMEL_URI_MIDI);
        std::vector<std::string> env = Jack->Env();
        env.push_back("LV2_PATH=" GREMMEL_BINARY_DIR "/lv2");
        j.Process.reset(new ChildProcess(args, env, Jack->Dir + "/" + name + ".log"));
        ASSERT_TRUE(Until(
            [&] {
                for (Window w : Screen.TopLevels(title))
                    if (std::find(Taken.begin(), Taken.end(), w) == Taken.end()) j.Top = w;
                return j.Top != 0;
            },
            30.0))
            << j.Process->Output();
        Taken.push_back(j.Top);
        ASSERT_TRUE(Until([&] { return (j.Ui = Leaf(j.Top)) != 0 && Drawn(j); }, 30.0)) << j.Process->Output();
    }

    // The 223 x 354 window deepest inside w: the plug-in window (the module's 242 rows, the
    // refusal line and the instrument's strip below them).
    Window Leaf(Window w) {
        Window root, parent, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(Screen.Display, w, &root, &parent, &children, &count)) return 0;
        for (unsigned k = 0; k < count && !found; ++k) found = Leaf(children[k]);
        if (children) XFree(children);
        if (found) return found;
        XWindowAttributes a;
        return XGetWindowAttributes(Screen.Display, w, &a) && a.width == 223 && a.height == 354 &&
                       a.map_state == IsViewable
                   ? w
                   : 0;
    }
    std::vector<std::vector<xtest::Rgb>> Displayed(Jalv &j) {
        std::vector<std::vector<xtest::Rgb>> s;
        for (const Box &d : Displays) s.push_back(Screen.GrabUi(j.Ui, d.X, d.Y, d.W, d.H).Pixels);
        return s;
    }
    bool Drawn(Jalv &j) {
        for (const std::vector<xtest::Rgb> &d : Displayed(j)) {
            int green = 0;
            for (const xtest::Rgb &p : d) green += xtest::Near(p, Green, 8);
            if (green < 60 * 60 || green == int(d.size())) return false;
        }
        return true;
    }
    bool Until(const std::function<bool()> &cond, double timeout = 20.0) {
        const auto end = UIHost::Clock::now() + std::chrono::duration<double>(timeout);
        while (!cond()) {
            if (UIHost::Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Whether jalv printed these texts, in this order.
    bool Printed(Jalv &j, std::initializer_list<const char *> texts) {
        const std::string log = j.Process->Output();
        std::string::size_type at = 0;
        for (const char *t : texts) {
            at = log.find(t, at);
            if (at == std::string::npos) return false;
        }
        return true;
    }
    void Click(Jalv &j, int x, int y) { ASSERT_EQ(Screen.Click(j.Ui, x, y), 0); }
    // Closes the UI as a user does: jalv's window goes with its process; the console jalv's
    // own window closes with "X" (jalv ends its UI loop) before the process is stopped.
    void Close(Jalv &j) {
        if (GetParam() == "jalv") {
            Click(j, 10, 9);
            EXPECT_TRUE(Until([&] { return !Screen.Viewable(j.Ui); }));
        }
        EXPECT_EQ(j.Process->Stop(JackSession::ClientGrace), 0);
    }

    // Only its X connection and helpers are used: jalv hosts the UI.
    UIHost Screen;
    std::unique_ptr<JackSession> Jack;
    std::vector<Window> Taken;
};

TEST_P(UIJalvTest, OpensInsideJalvShowsThePatternsAndDrivesThePlugin) {
    std::vector<std::string> Options;
    if (GetParam() != "jalv.qt5") {
        // No generation yet, so the push below makes the first.
        const std::string state = Jack->Dir + "/state";
        LilvHost h(GREMMEL_URI_MIDI);
        const std::string rule = "1 1 01\n0 4 O.+o\n\n";
        ASSERT_EQ(h.RestoreText("2  0.5 0 0 0 0 0 2 0 0 64 64\n" + rule + rule + rule + rule), LV2_STATE_SUCCESS);
        h.Run(64);
        ASSERT_TRUE(h.SaveStateDirectory(state));
        Options = {"-l", state};
    }
    Jalv j;
    ASSERT_NO_FATAL_FAILURE(Start(j, "gremmel-ui", Options));
    const bool gtk = GetParam() == "jalv.gtk3";
    int tx, ty, ux, uy;
    Screen.Origin(j.Top, tx, ty);
    Screen.Origin(j.Ui, ux, uy);
    EXPECT_GE(uy, ty) << "the module window lies inside jalv's";

    const auto before = Displayed(j);
    // "+" on the state's pattern, which it grows. jalv.qt5's instance is a fresh one, whose
    // shown text a Push may leave as it is (about one in a hundred hold no symbol a rule
    // rewrites before the displays end), so there "E" draws four new patterns, which always show.
    if (GetParam() == "jalv.qt5")
        Click(j, 111, 74);  // "E"
    else
        Click(j, 111, 36);  // "+"
    EXPECT_TRUE(Until([&] { return Displayed(j) != before; })) << "the displays did not change\n"
                                                               << j.Process->Output() << Jack->Log();
    if (gtk) {
        EXPECT_TRUE(Until([&] { return Printed(j, {"generations = 1.0"}); })) << j.Process->Output().substr(0, 2000);
        // Ctrl+Z over the window reaches the plug-in's undo: generations back to 0.
        ASSERT_EQ(Screen.Xdo("mousemove " + std::to_string(ux + 60) + " " + std::to_string(uy + 125) + " key ctrl+z"),
                  0);
        EXPECT_TRUE(Until([&] {
            return Printed(j, {"generations = 1.0", "generations = 0.0"});
        })) << "undo did not reach the plug-in";
    }

    Click(j, 6 + 49, 123);  // "S" at three quarters of its track
    if (gtk) {
        EXPECT_TRUE(Until([&] {
            return Printed(j, {"<urn:gremmel#speed> \"0.6"}) || Printed(j, {"<urn:gremmel#speed> \"0.7"});
        })) << "no Status with the new speed from the plug-in";
    }

    Click(j, 10, 9);  // "X"
    EXPECT_TRUE(Until([&] { return !Screen.Viewable(j.Ui); })) << "the module window is still there";
    // jalv plays on: still there after 50 more cycles of its server.
    EXPECT_TRUE(Jack->WaitForCycles(50));
    EXPECT_TRUE(j.Process->Running()) << j.Process->Output();
    EXPECT_EQ(j.Process->Stop(JackSession::ClientGrace), 0);
}

TEST_P(UIJalvTest, TwoJalvsWithTheirUisAndClosingOneLeavesTheOther) {
    Jalv a, b;
    ASSERT_NO_FATAL_FAILURE(Start(a, "gremmel-ui-a"));
    ASSERT_NO_FATAL_FAILURE(Start(b, "gremmel-ui-b"));
    // Side by side, so each click lands on its own window. A window just mapped may still be
    // placed by its toolkit after our move, so the move is made again until it holds.
    ASSERT_TRUE(Until([&] {
        int x, y;
        Screen.Origin(b.Ui, x, y);
        if (x < 500) {
            XMoveWindow(Screen.Display, b.Top, 500, 0);
            XSync(Screen.Display, False);
            return false;
        }
        return Drawn(b);
    }));

    Close(a);
    const auto before = Displayed(b);
    // "E": new patterns always change a fresh instance's displays, as a Push need not.
    Click(b, 111, 74);
    EXPECT_TRUE(Until([&] { return Displayed(b) != before; })) << b.Process->Output() << Jack->Log();
    EXPECT_TRUE(b.Process->Running());
    Close(b);
}

// The plug-in's own notes show the speed it took from "S": a pattern that plays one note
// every five steps, at a step every half second (a note every 120000 frames at 48 kHz) until
// "S" goes far right. The reader counts frames as the plug-in does, so the pace holds
// however late the machine runs the cycles.
TEST_P(UIJalvTest, TheSpeedSliderSetsThePluginsPace) {
    if (GetParam() == "jalv.qt5") GTEST_SKIP() << "jalv.qt5 takes no options, so it cannot load the state";
    const std::string state = Jack->Dir + "/state";
    {
        // "0" grows to "O.+o" when pushed; at the own tempo's slowest (20 beats a minute, a
        // sixteenth every 0.75 s), a note every five steps: 3.75 s.
        LilvHost h(GREMMEL_URI_MIDI);
        h.Set("tempo", 20.0f);
        const std::string rule = "1 1 01\n0 4 O.+o\n\n";
        ASSERT_EQ(h.RestoreText("2  0.5 0 0 0 0 0 2 0 0 64 64\n" + rule + rule + rule + rule), LV2_STATE_SUCCESS);
        h.Run(64);
        ASSERT_TRUE(h.SaveStateDirectory(state));
    }
    Jalv j;
    ASSERT_NO_FATAL_FAILURE(Start(j, "gremmel-ui", {"-l", state}));
    JackMidiReader reader(Jack->Name);
    ASSERT_TRUE(reader.Ready());
    ASSERT_TRUE(reader.Connect("gremmel-ui:midi_out")) << j.Process->Output();

    Click(j, 111, 36);  // "+"
    ASSERT_TRUE(reader.WaitFor([](const Events &e) { return LastGaps(e, 1).size() == 1; }, 20.0))
        << "the pushed pattern does not play two notes";
    EXPECT_NEAR(LastGaps(reader.Events(), 1)[0], 180000, 1800) << "not a note every 3.75 s before \"S\" moved";

    Click(j, 6 + 62, 123);  // "S" near its right end: a step every 25 ms or so
    // Four gaps in a row of under 0.3 s: the plug-in plays at the new pace.
    const auto fast = [](const Events &e) {
        const std::vector<long long> gaps = LastGaps(e, 4);
        return gaps.size() == 4 && std::all_of(gaps.begin(), gaps.end(), [](long long g) { return g < 14400; });
    };
    EXPECT_TRUE(reader.WaitFor(fast, 20.0)) << "no faster notes after \"S\" moved";
    Close(j);
}

INSTANTIATE_TEST_SUITE_P(Hosts, UIJalvTest, ::testing::Values("jalv.gtk3", "jalv.qt5", "jalv"),
                         [](const ::testing::TestParamInfo<std::string> &i) {
                             return i.param == "jalv.gtk3"  ? std::string("Gtk3")
                                    : i.param == "jalv.qt5" ? std::string("Qt5")
                                                            : std::string("Console");
                         });

}  // namespace
