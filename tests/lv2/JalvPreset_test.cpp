// A preset picked in jalv by its URI, as a musician picks one from a host's menu: jalv on a
// private JACK server (dummy driver) lists the bundle's presets and loads one with its
// console's "preset" command, and jack_midi_dump then receives the preset's notes, on its
// channel and in its range. Every process is stopped by its pid.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/gremmelURIs.h"
#include "support/ChildProcess.h"
#include "support/JackSession.h"
#include "support/LilvHost.h"

namespace {

struct DumpedNote {
    int Channel, Pitch;
};

// The note-ons jack_midi_dump printed, after the first Skip of them.
std::vector<DumpedNote> NotesOn(const std::string &Dump, std::size_t Skip = 0) {
    std::vector<DumpedNote> Out;
    std::istringstream In(Dump);
    for (std::string Line; std::getline(In, Line);) {
        const std::size_t At = Line.find("note on  (channel");
        DumpedNote n;
        if (At != std::string::npos &&
            std::sscanf(Line.c_str() + At, "note on  (channel %d): pitch %d", &n.Channel, &n.Pitch) == 2)
            Out.push_back(n);
    }
    Out.erase(Out.begin(), Out.begin() + static_cast<long>(std::min(Skip, Out.size())));
    return Out;
}

}  // namespace

TEST(LV2JalvPreset, APresetLoadedByItsUriPlaysItsNotes) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "jalv cannot load a plug-in built with the sanitizers";
#endif
    // "Bass line": E minor pentatonic from E1 to E3 (28 to 52), on MIDI channel 2.
    const std::string Preset = "urn:gremmel:preset:midi-bass-line";
    JackSession Jack;
    ASSERT_TRUE(Jack.Ready()) << "jackd did not start";
    std::vector<std::string> Env = Jack.Env();
    Env.push_back("LV2_PATH=" GREMMEL_LV2_DIR ":/usr/lib/lv2");
    // Line-buffered, so what its console prints reaches the file at once.
    ChildProcess Jalv({"stdbuf", "-oL", "jalv", "-n", "gremmel", GREMMEL_URI_MIDI}, Env, Jack.Dir + "/jalv.out", true);
    ASSERT_TRUE(Jack.WaitForPort("gremmel:midi_out")) << Jalv.Output();
    ChildProcess Dump({"jack_midi_dump", "dump"}, Jack.Env(), Jack.Dir + "/dump.out");
    ASSERT_TRUE(Jack.WaitForPort("dump:input"));
    ASSERT_TRUE(Jack.Connect("gremmel:midi_out", "dump:input"));

    Jalv.Write("presets\n");
    EXPECT_TRUE(ChildProcess::Within(10.0, [&] { return Jalv.Output().find(Preset) != std::string::npos; }))
        << Jalv.Output();
    const std::size_t Before = NotesOn(Dump.Output()).size();
    Jalv.Write("preset " + Preset + "\n");
    // Notes on channel 2 (1 in the dump's count from 0) come only from the preset.
    auto FromPreset = [&] {
        std::vector<DumpedNote> Notes;
        for (const DumpedNote &n : NotesOn(Dump.Output(), Before))
            if (n.Channel == 1) Notes.push_back(n);
        return Notes;
    };
    EXPECT_TRUE(ChildProcess::Within(15.0, [&] { return FromPreset().size() >= 3; })) << Dump.Output();
    for (const DumpedNote &n : FromPreset()) {
        EXPECT_GE(n.Pitch, 28);
        EXPECT_LE(n.Pitch, 52);
    }
    Dump.Stop();
    Jalv.CloseInput();
    Jalv.Stop();
}
