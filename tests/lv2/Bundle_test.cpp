// The bundle as LV2's own tools see it: the Turtle validates against the LV2 vocabularies
// installed on the system, each file alone and all together, presets included; lv2info lists both plug-ins
// and their ports; and the binary exports lv2_descriptor alone and needs no toolkit or X
// library.
#include <gtest/gtest.h>

#include <string>

#include "support/HostProcess.h"

namespace {

const std::string Bundle = std::string(GREMMEL_BINARY_DIR) + "/lv2/gremmel.lv2";

HostProcess Shell(const std::string &Command) { return HostProcess::Run("/bin/sh", {"-c", Command}); }

}  // namespace

TEST(LV2Bundle, TurtleValidatesWithoutErrors) {
    // A preset file alone, all of them, and the whole bundle together too.
    const std::string Sets[] = {"/*.ttl",
                                "/manifest.ttl",
                                "/gremmel.ttl",
                                "/gremmel_ui.ttl",
                                "/presets/midi-bass-line.ttl",
                                "/presets/*.ttl",
                                "/*.ttl " + Bundle + "/presets/*.ttl"};
    for (const std::string &Files : Sets) {
        const HostProcess p = Shell("lv2_validate " + Bundle + Files);
        EXPECT_EQ(p.Status, 0) << Files << "\n" << p.Out << p.Err;
        EXPECT_NE((p.Out + p.Err).find("Found 0 errors"), std::string::npos) << Files << "\n" << p.Out << p.Err;
    }
}

TEST(LV2Bundle, Lv2infoListsBothPluginsAndTheirPorts) {
    const std::string Path = "LV2_PATH=" + std::string(GREMMEL_BINARY_DIR) + "/lv2 ";
    const HostProcess List = Shell(Path + "lv2ls");
    EXPECT_EQ(List.Out, "urn:gremmel:cv\nurn:gremmel:midi\n") << List.Err;
    for (const char *Uri : {"urn:gremmel:cv", "urn:gremmel:midi"}) {
        const HostProcess Info = Shell(Path + "lv2info " + Uri);
        ASSERT_EQ(Info.Status, 0) << Info.Err;
        for (const char *Symbol : {"midi_in", "midi_out", "notify", "pattern", "speed", "mutation", "note_cut", "push",
                                   "clear", "breed", "undo", "redo", "generations", "length", "sync", "division"})
            EXPECT_NE(Info.Out.find(std::string("Symbol:      ") + Symbol + "\n"), std::string::npos)
                << Uri << " " << Symbol;
        const bool Cv = std::string(Uri) == "urn:gremmel:cv";
        EXPECT_EQ(Info.Out.find("Symbol:      note_out\n") != std::string::npos, Cv) << Uri;
        EXPECT_NE(Info.Out.find("http://lv2plug.in/ns/ext/state#interface"), std::string::npos);
        EXPECT_NE(Info.Out.find("http://lv2plug.in/ns/ext/worker#interface"), std::string::npos);
    }
}

TEST(LV2Bundle, BinaryExportsOnlyItsDescriptorAndLinksNoToolkit) {
    const std::string So = Bundle + "/gremmel.so";
    const HostProcess Defined = Shell("nm -D --defined-only " + So + " | awk '{print $3}'");
    EXPECT_EQ(Defined.Out, "lv2_descriptor\n");
    const HostProcess Libraries = Shell("ldd " + So);
    EXPECT_EQ(Libraries.Out.find("fltk"), std::string::npos) << Libraries.Out;
    EXPECT_EQ(Libraries.Out.find("libX"), std::string::npos) << Libraries.Out;
    const HostProcess Undefined = Shell("nm -u " + So + " | grep -c -i -E 'fl_|Fl::|XOpen|_ZN2Fl' || true");
    EXPECT_EQ(Undefined.Out, "0\n");
}
