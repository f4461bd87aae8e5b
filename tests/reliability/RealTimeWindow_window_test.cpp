// Execute with its window shown on a real X server: the sample loop still makes no
// allocation, lock or sleep, while the toolkit pass that ends each block now talks to the
// server and draws. That pass is counted and timed apart; its figures are printed.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "framework/TavrinPluginGUI.h"
#include "module/gremmel.h"
#include "support/CallCounter.h"
#include "support/TestHost.h"
#include "support/XTest.h"

TEST(RealTimeWindow, SampleLoopStaysCleanWithTheWindowShown) {
    const HostInfo host = TestHost();
    gremmel m;
    m.Initialise(&host);
    TavrinPluginGUI *w = m.CreateGUI();
    ASSERT_TRUE(xtest::ShowAndWait(w));
    m.SetStepTime(0.002f);

    const int blocks = 2000;
    for (int n = 0; n < blocks; ++n) {
        // A command now and then, so that passes also redraw the displays.
        if (n % 300 == 50)
            m.Clear();
        else if (n % 100 == 50)
            m.Push();
        CallCounter::InExecute = true;
        m.Execute();
        CallCounter::InExecute = false;
        const CallCounter::Counts &c = CallCounter::Loop;
        ASSERT_EQ(0, c.Total()) << "block " << n << ": " << c.Allocations << " allocations, " << c.Frees << " frees, "
                                << c.Locks << " locks, " << c.Sleeps << " sleeps";
    }
    EXPECT_EQ(blocks, CallCounter::ToolkitCalls);

    const CallCounter::Counts &t = CallCounter::Toolkit;
    const double us = 1e6 * CallCounter::ToolkitSeconds / double(CallCounter::ToolkitCalls);
    std::printf("window shown, %d blocks: toolkit pass %.2f us each; %ld allocations, %ld frees, %ld locks, "
                "%ld sleeps in all\n",
                blocks, us, t.Allocations, t.Frees, t.Locks, t.Sleeps);
    RecordProperty("toolkit_pass_us", std::to_string(us));
    RecordProperty("toolkit_allocations", std::to_string(t.Allocations));
    delete w;
}
