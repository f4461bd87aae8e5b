// Undo in the stand-alone harness as a user meets it: the real executable says on its
// output how to undo, and real Ctrl+Z / Ctrl+Y presses take a "+" back and bring it again.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/GuiTest.h"
#include "support/HostProcess.h"

TEST(HarnessUndo, SaysHowAndCtrlZCtrlYTakePushBackAndForth) {
    // The harness keeps its window to the end of the process on purpose; in a sanitizer
    // build that must not count as a leak report.
    const char *asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
    auto Child = std::make_unique<ChildProcess>(std::vector<std::string>{GREMMEL_BINARY_DIR "/gremmel"},
                                                std::vector<std::string>{}, HostProcess::Scratch("harness.out"), false,
                                                ChildStreams{HostProcess::Scratch("harness.err"), "", 0});
    ASSERT_GT(Child->Pid, 0);
    guitest::Geometry Win;
    ASSERT_TRUE(guitest::FindWindow("PluginGUI", Win)) << Child->Errors();

    const auto Display = [&] { return xtest::GrabScreen(Win.X + 4, Win.Y + 22, 90, 90); };
    ASSERT_TRUE(xtest::WaitUntil([&] { return Display().Count(xtest::ToRgb(60)) > 80 * 80; }));
    const xtest::Image Start = Display();
    guitest::Xdo("mousemove %d %d click 1", Win.X + 111, Win.Y + 36);
    ASSERT_TRUE(xtest::WaitUntil([&] { return Display().Pixels != Start.Pixels; }));
    const xtest::Image Pushed = Display();

    // Without a window manager the keyboard follows the pointer, which is on the window.
    guitest::Xdo("key ctrl+z");
    EXPECT_TRUE(xtest::WaitUntil([&] { return Display().Pixels == Start.Pixels; }));
    guitest::Xdo("key ctrl+y");
    EXPECT_TRUE(xtest::WaitUntil([&] { return Display().Pixels == Pushed.Pixels; }));
    guitest::Xdo("key ctrl+z");
    EXPECT_TRUE(xtest::WaitUntil([&] { return Display().Pixels == Start.Pixels; }));
    guitest::Xdo("key ctrl+shift+z");
    EXPECT_TRUE(xtest::WaitUntil([&] { return Display().Pixels == Pushed.Pixels; }));

    ASSERT_TRUE(guitest::Locate(Win));
    guitest::Xdo("mousemove %d %d click 1", Win.X + 10, Win.Y + 9);
    EXPECT_EQ(1, Child->Wait(5.0)) << "the harness did not end";
    EXPECT_EQ("", Child->Errors());
    EXPECT_EQ("gremmel: Ctrl+Z undoes the last \"+\", \"E\" or \"@\"; Ctrl+Shift+Z or Ctrl+Y redoes it\n",
              Child->Output());
}
