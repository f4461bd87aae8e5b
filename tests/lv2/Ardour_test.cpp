// Ardour 7 headless (ardour7-lua, dummy backend): the MIDI plug-in on a MIDI track before
// Ardour's packaged synth renders a WAV that is not silent; the CV plug-in is refused, as
// Ardour refuses every plug-in with CV ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "lv2/shared/gremmelURIs.h"
#include "support/ArdourRun.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"
#include "support/SoundFile.h"

namespace fs = std::filesystem;

// Saves a plug-in state as a preset bundle, has a separate ardour7-lua process run the render
// script with that preset's URI, then judges the run by its exit status, its printed lines and the
// WAV it leaves. The steps hand over through files in one temporary directory, so the preset must
// be on disk before the process starts.
TEST(LV2Ardour, MidiPluginBeforeASynthRendersSoundAndTheCvPluginIsRefused) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "Ardour cannot load a plug-in built with the sanitizers";
#endif
    const fs::path Dir = fs::temp_directory_path() / ("gremmel-ardour-" + std::to_string(getpid()));
    // Process ids recur, and a failed ASSERT returns before the last cleanup; an old render.wav
    // left here could otherwise pass for this run's.
    fs::remove_all(Dir);
    fs::create_directories(Dir / "out");
    {
        // Notes from the first step on: a preset bundle Ardour finds on LV2_PATH.
        LilvHost h(GREMMEL_URI_MIDI);
        ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O+O-o.O-o", "0.05")), LV2_STATE_SUCCESS);
        h.Run(64);
        ASSERT_TRUE(h.SaveStateDirectory((Dir / "presets" / "gremmel-test.lv2").string(), "urn:gremmel:test-preset"));
    }
    // HOME and the XDG directories point into Dir, which keeps the user's own Ardour settings out
    // of the run.
    const std::vector<std::string> Env = {
        "LV2_PATH=" GREMMEL_LV2_DIR ":" + (Dir / "presets").string() + ":/usr/lib/lv2", "HOME=" + Dir.string(),
        "XDG_CONFIG_HOME=" + (Dir / "config").string(), "XDG_DATA_HOME=" + (Dir / "data").string(),
        "XDG_CACHE_HOME=" + (Dir / "cache").string()};
    const ArdourRun Run({"ardour7-lua", GREMMEL_SOURCE_DIR "/tests/lv2/ardour_render.lua", (Dir / "session").string(),
                         (Dir / "out").string(), "urn:gremmel:test-preset"},
                        Env, (Dir / "ardour.out").string(), ArdourRun::Clock::now() + std::chrono::seconds(270),
                        [&] { fs::remove_all(Dir / "session"); });
    const std::string &Out = Run.Output;
    // Fatal, since the checks below mean little after a failed run; a negative status marks a
    // timeout.
    ASSERT_EQ(Run.Status, 0) << (Run.Status < 0 ? "still running after its time\n" : "") << Out;
    EXPECT_NE(Out.find("cv plugin: refused"), std::string::npos) << Out;
    EXPECT_NE(Out.find("midi plugin: loaded"), std::string::npos) << Out;
    EXPECT_NE(Out.find("preset: true"), std::string::npos) << Out;
    EXPECT_NE(Out.find("to master: true"), std::string::npos) << Out;
    EXPECT_NE(Out.find("export: true"), std::string::npos) << Out;

    const SoundFile Render((Dir / "out" / "render.wav").string());
    ASSERT_TRUE(Render.Opened) << Render.Error;
    // Frames count once for all channels, so 144000 holds for mono and stereo alike.
    EXPECT_EQ(Render.Info.frames, 3 * 48000);
    float Peak = 0.0f;
    // Negative swings count too: -0.2 gives 0.2. With no samples Peak stays 0 and the test fails.
    for (float v : Render.Samples) Peak = std::max(Peak, std::fabs(v));
    EXPECT_GT(Peak, 0.01f) << "the synth played the plug-in's notes";
    fs::remove_all(Dir);
}
