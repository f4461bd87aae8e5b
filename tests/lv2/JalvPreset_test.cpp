// A preset picked in jalv by its URI, as a musician picks one from a host's menu: jalv on a
// private JACK server (dummy driver) lists the bundle's presets and loads one with its
// console's "preset" command, and a JACK client of the test's own then receives the preset's
// notes, on its channel and in its range. Every process is stopped by its pid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lv2/shared/gremmelURIs.h"
#include "support/ChildProcess.h"
#include "support/JackMidiReader.h"
#include "support/JackSession.h"
#include "support/LilvHost.h"

// How a musician picks a preset in jalv's console: listing the presets first, or typing
// "preset" with a URI at once (as from the README); either way the preset loads whole, its
// port values (the channel) as well as its patterns.
class LV2JalvPreset : public testing::TestWithParam<bool> {};

TEST_P(LV2JalvPreset, APresetLoadedByItsUriPlaysItsNotes) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "jalv cannot load a plug-in built with the sanitizers";
#endif
    const bool ListFirst = GetParam();
    // "Bass line": E minor pentatonic from E1 to E3 (28 to 52), on MIDI channel 2.
    const std::string Preset = "urn:gremmel:preset:midi-bass-line";
    JackSession Jack;
    ASSERT_TRUE(Jack.Ready()) << Jack.Why();
    std::vector<std::string> Env = Jack.Env();
    Env.push_back("LV2_PATH=" GREMMEL_LV2_DIR ":/usr/lib/lv2");
    // Line-buffered, so what its console prints reaches the file at once.
    ChildProcess Jalv({"stdbuf", "-oL", "jalv", "-n", "gremmel", GREMMEL_URI_MIDI}, Env, Jack.Dir + "/jalv.out", true);
    ASSERT_TRUE(Jack.WaitForPort("gremmel:midi_out")) << Jalv.Output();
    JackMidiReader Reader(Jack.Name);
    ASSERT_TRUE(Reader.Ready());
    ASSERT_TRUE(Reader.Connect("gremmel:midi_out")) << Jalv.Output();

    if (ListFirst) {
        Jalv.Write("presets\n");
        EXPECT_TRUE(ChildProcess::Within(10.0, [&] { return Jalv.Output().find(Preset) != std::string::npos; }))
            << Jalv.Output();
    }
    Jalv.Write("preset " + Preset + "\n");
    // Notes on channel 2 come only from the preset; a new instance plays on channel 1.
    const auto FromPreset = [](const std::vector<JackMidiReader::Event> &Events) {
        std::vector<int> Pitches;
        for (const JackMidiReader::Event &e : Events)
            if (e.NoteOn() && (e.Data[0] & 0x0F) == 1) Pitches.push_back(e.Data[1]);
        return Pitches;
    };
    ASSERT_TRUE(
        Reader.WaitFor([&](const std::vector<JackMidiReader::Event> &e) { return FromPreset(e).size() >= 3; }, 20.0))
        << Jalv.Output();
    for (int Pitch : FromPreset(Reader.Events())) {
        EXPECT_GE(Pitch, 28);
        EXPECT_LE(Pitch, 52);
    }
    Jalv.CloseInput();
    Jalv.Stop(JackSession::ClientGrace);
}

INSTANTIATE_TEST_SUITE_P(Console, LV2JalvPreset, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "ListedFirst" : "ByUriAtOnce"; });
