// The module window when a pattern's text cannot be allocated: the standard exception
// passes through and the display and its text agree (both empty) instead of the display
// keeping a pattern that is gone.
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "module/gremmelGUI.h"
#include "support/AllocationProbe.h"
#include "support/TestHost.h"

namespace {

TEST(gremmelGUIMemory, AFailedTextLeavesDisplayAndTextEmptyAndTheWindowUsable) {
    const HostInfo host = TestHost();
    gremmel module;
    module.Initialise(&host);
    gremmelGUI *gui = static_cast<gremmelGUI *>(module.CreateGUI());
    gui->SetDisplayText(1, std::string(100, '+'));

    const std::string big(1 << 20, 'O');
    AllocationProbe::FailAbove = 1 << 19;
    EXPECT_THROW(gui->SetDisplayText(1, big), std::bad_alloc);
    AllocationProbe::FailAbove = 0;
    EXPECT_EQ(gui->DisplayText[1], "");
    EXPECT_STREQ(gui->PatternDisplay[1]->value(), "");
    EXPECT_EQ(gui->DisplayText[0], "0");

    gui->SetDisplayText(1, "0+-");
    EXPECT_STREQ(gui->PatternDisplay[1]->value(), "0+-");
    delete gui;
}

}  // namespace
