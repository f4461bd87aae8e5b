// `make install` and `make uninstall` (scripts/install.sh) into a scratch LV2_DIR and PREFIX:
// lilv finds both plug-ins in the installed bundle, the installed gremmel-host finds its
// module library, and uninstall leaves nothing of either behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/HostProcess.h"

namespace fs = std::filesystem;

TEST(LV2Install, InstallsWhereHostsLookAndUninstallsAgain) {
    const fs::path Root = HostProcess::Scratch("install");
    const std::string Env = "LV2_DIR=" + (Root / "lv2").string() + " PREFIX=" + Root.string() + " ";
    const std::string Script = "bash " GREMMEL_SOURCE_DIR "/scripts/install.sh ";
    const HostProcess In = HostProcess::Run("/bin/sh", {"-c", Env + Script + GREMMEL_BINARY_DIR});
    ASSERT_EQ(In.Status, 0) << In.Err;
    const HostProcess List = HostProcess::Run("/bin/sh", {"-c", "LV2_PATH=" + (Root / "lv2").string() + " lv2ls"});
    EXPECT_EQ(List.Out, "urn:gremmel:cv\nurn:gremmel:midi\n") << List.Err;
    const HostProcess Info = HostProcess::Run((Root / "bin" / "gremmel-host").string(), {"info"});
    EXPECT_EQ(Info.Status, 0) << Info.Err;
    EXPECT_NE(Info.Out.find((Root / "lib" / "gremmel" / "libgremmel.so").string()), std::string::npos) << Info.Out;

    const HostProcess Out = HostProcess::Run("/bin/sh", {"-c", Env + Script + "-u " GREMMEL_BINARY_DIR});
    ASSERT_EQ(Out.Status, 0) << Out.Err;
    EXPECT_FALSE(fs::exists(Root / "lv2" / "gremmel.lv2"));
    EXPECT_FALSE(fs::exists(Root / "lib" / "gremmel"));
    EXPECT_TRUE(fs::is_empty(Root / "bin"));
}
