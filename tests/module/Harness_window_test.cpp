// The stand-alone harness as a user meets it: the real executable on this test's X server,
// driven with real pointer events. "+" grows the patterns on screen, the drag bar moves the
// borderless window, "X" ends the program with status 1, and running out of memory in a
// command is reported while the harness keeps running.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/GuiTest.h"
#include "support/HostProcess.h"

namespace {

const std::string Harness = GREMMEL_BINARY_DIR "/gremmel";

class HarnessTest : public ::testing::Test {
protected:
    void Start(unsigned long limitBytes = 0) {
        // The harness leaves its window to the end of the process on purpose; in a
        // sanitizer build that must not count as a leak report on stderr.
        const char *asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
        Child.reset(new ChildProcess({Harness}, {}, HostProcess::Scratch("harness.out"), false,
                                     ChildStreams{HostProcess::Scratch("harness.err"), "", limitBytes}));
        ASSERT_GT(Child->Pid, 0);
        ASSERT_TRUE(guitest::FindWindow("PluginGUI", Win)) << Child->Errors();
    }
    // Window-relative press of the hide button, then the end of the program.
    void CloseAndExpectStatusOne(double timeout = 5.0) {
        ASSERT_TRUE(guitest::Locate(Win));
        guitest::Xdo("mousemove %d %d click 1", Win.X + 10, Win.Y + 9);
        EXPECT_EQ(Child->Wait(timeout), 1) << "the harness did not end";
    }
    xtest::Image DisplayZero() { return xtest::GrabScreen(Win.X + 4, Win.Y + 22, 90, 90); }

    std::unique_ptr<ChildProcess> Child;
    guitest::Geometry Win;
};

TEST_F(HarnessTest, PlusGrowsDisplayZeroAndXEndsWithStatusOne) {
    Start();
    EXPECT_EQ(Win.X, 100);
    EXPECT_EQ(Win.Y, 100);
    EXPECT_EQ(Win.W, 223);
    EXPECT_EQ(Win.H, 242);

    // Mapped is not yet drawn: wait for the dark-green display.
    EXPECT_TRUE(xtest::WaitUntil([&] { return DisplayZero().Count(xtest::ToRgb(60)) > 80 * 80; }));
    const xtest::Image before = DisplayZero();
    guitest::Xdo("mousemove %d %d click 1", Win.X + 111, Win.Y + 36);
    EXPECT_TRUE(xtest::WaitUntil([&] { return DisplayZero().Pixels != before.Pixels; }));

    CloseAndExpectStatusOne();
    EXPECT_EQ(Child->Errors(), "");
}

TEST_F(HarnessTest, DraggingTheBarMovesTheWindow) {
    Start();
    const int x = Win.X, y = Win.Y;
    // The toolkit folds pointer motion that arrives in one batch into one event, so each
    // step waits until the window has followed before the next one is sent.
    const auto MovedBy = [&](int d) {
        return xtest::WaitUntil([&] { return guitest::Locate(Win) && Win.X == x + d && Win.Y == y + d; });
    };
    guitest::Xdo("mousemove %d %d mousedown 1", x + 150, y + 10);
    guitest::Xdo("mousemove %d %d", x + 170, y + 30);
    EXPECT_TRUE(MovedBy(20)) << "window at " << Win.X << "," << Win.Y;
    guitest::Xdo("mousemove %d %d", x + 190, y + 50);
    EXPECT_TRUE(MovedBy(40)) << "window at " << Win.X << "," << Win.Y;
    guitest::Xdo("mouseup 1");
    EXPECT_TRUE(MovedBy(40)) << "window at " << Win.X << "," << Win.Y;
    EXPECT_EQ(Win.W, 223);
    EXPECT_EQ(Win.H, 242);
    CloseAndExpectStatusOne();
}

TEST_F(HarnessTest, RunningOutOfMemoryInACommandIsReportedAndTheHarnessCarriesOn) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
#endif
    // Each push makes the longest default pattern more than twice as long: 128 MB of
    // address space run out after some seventeen pushes. Every push after that fails too.
    Start(128ul << 20);
    const std::string report = "gremmel: out of memory, the last command was abandoned";
    guitest::Xdo("mousemove %d %d click --repeat 20 --delay 40 1", Win.X + 111, Win.Y + 36);
    ASSERT_TRUE(xtest::WaitUntil([&] { return Child->Errors().find(report) != std::string::npos; }, 20.0))
        << Child->Errors();
    EXPECT_TRUE(Child->Running());
    CloseAndExpectStatusOne(20.0);

    std::istringstream err(Child->Errors());
    int reports = 0;
    for (std::string line; std::getline(err, line); ++reports) EXPECT_EQ(line, report);
    EXPECT_GE(reports, 1);
}

}  // namespace
