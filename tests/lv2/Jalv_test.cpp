// Both plug-ins in jalv on a private JACK server (dummy driver): they load headless, a
// Push sent on jalv's console makes the pattern play, and a JACK client of the test's own
// receives the notes at the plug-in's pace; a new instance before fluidsynth is heard with
// nothing typed. Every process is stopped by its pid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "lv2/shared/gremmelURIs.h"
#include "support/ChildProcess.h"
#include "support/HostFixtures.h"
#include "support/JackMidiReader.h"
#include "support/JackSession.h"
#include "support/LilvHost.h"
#include "support/SoundFile.h"

TEST(LV2Jalv, PushedPatternPlaysNotesIntoJack) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "jalv cannot load a plug-in built with the sanitizers";
#endif
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        JackSession Jack;
        ASSERT_TRUE(Jack.Ready()) << Jack.Why();
        // A silent pattern that plays as soon as it is pushed: "0" grows to "O.+o", a step
        // every 10 ms.
        const std::string State = Jack.Dir + "/state";
        {
            LilvHost h(Uri);
            h.PlayAsModule();
            const std::string Rule = "1 1 01\n0 4 O.+o\n\n";
            ASSERT_EQ(h.RestoreText("2  0.01 0 0 0 0 0 2 0 0 64 64\n" + Rule + Rule + Rule + Rule), LV2_STATE_SUCCESS);
            h.Run(64);
            ASSERT_TRUE(h.SaveStateDirectory(State));
        }
        std::vector<std::string> Env = Jack.Env();
        Env.push_back("LV2_PATH=" GREMMEL_LV2_DIR ":/usr/lib/lv2");
        ChildProcess Jalv({"jalv", "-n", "gremmel", "-l", State, Uri}, Env, Jack.Dir + "/jalv.out", true);
        ASSERT_TRUE(Jack.WaitForPort("gremmel:midi_out")) << Jalv.Output();
        if (std::string(Uri) == GREMMEL_URI_CV) {
            EXPECT_TRUE(Jack.WaitForPort("gremmel:note_out"));
            EXPECT_TRUE(Jack.WaitForPort("gremmel:trigger_in"));
        }
        JackMidiReader Reader(Jack.Name);
        ASSERT_TRUE(Reader.Ready());
        ASSERT_TRUE(Reader.Connect("gremmel:midi_out")) << Jalv.Output() << Jack.Log();
        // Nothing plays before the push: 40 cycles (over 0.2 s of the plug-in's time) with
        // the reader linked bring no event.
        ASSERT_TRUE(Reader.WaitForCycles(40));
        EXPECT_TRUE(Reader.Events().empty());
        Jalv.Write("set push 1\n");
        const auto Played = [](const std::vector<JackMidiReader::Event> &Events) {
            int On = 0, Off = 0;
            for (const JackMidiReader::Event &e : Events) On += e.NoteOn(), Off += e.NoteOff();
            return On >= 3 && Off >= 1;
        };
        ASSERT_TRUE(Reader.WaitFor(Played, 20.0)) << Jalv.Output();
        // The first step plays symbol 1 ("."), then "+" moves the pointer from E4 before the
        // first "O": F4 first, a semitone higher each time round, every five steps (the four
        // symbols and the end of the string: 2400 frames at 48 kHz).
        const std::vector<JackMidiReader::Event> On = Reader.NoteOns();
        ASSERT_GE(On.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(On[k].Data[1], 65 + k) << "note " << k;
            if (k > 0) {
                EXPECT_NEAR(On[k].Frame - On[k - 1].Frame, 2400, 24) << "note " << k;
            }
        }
        Jalv.CloseInput();
        Jalv.Stop(JackSession::ClientGrace);
    }
}

// A musician's first minute: a new instance, no state, no command, into a synth: the
// recording of the synth's output is not silent.
TEST(LV2Jalv, AFreshInstanceIsHeardThroughASynth) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "jalv cannot load a plug-in built with the sanitizers";
#endif
    JackSession Jack;
    ASSERT_TRUE(Jack.Ready()) << Jack.Why();
    std::vector<std::string> Env = Jack.Env();
    Env.push_back("LV2_PATH=" GREMMEL_LV2_DIR ":/usr/lib/lv2");
    ChildProcess Jalv({"jalv", "-n", "gremmel", GREMMEL_URI_MIDI}, Env, Jack.Dir + "/jalv.out", true);
    // Its shell on standard input: closing that ends it.
    ChildProcess Synth({"fluidsynth", "-a", "jack", "-m", "jack", "-g", "1.0", "-o", "audio.jack.autoconnect=0", "-o",
                        "midi.jack.id=synth", "-o", "audio.jack.id=synth", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                       Jack.Env(), Jack.Dir + "/fluidsynth.out", true);
    ASSERT_TRUE(Jack.WaitForPort("gremmel:midi_out")) << Jalv.Output();
    ASSERT_TRUE(Jack.WaitForPort("synth:midi_00")) << Synth.Output();
    ASSERT_TRUE(Jack.WaitForPort("synth:left")) << Synth.Output();
    ASSERT_TRUE(Jack.Connect("gremmel:midi_out", "synth:midi_00"));
    const std::string Wav = Jack.Dir + "/heard.wav";
    // The recording starts wherever the pattern happens to be: a fresh instance's pattern has
    // a note-on at least every 33 steps round its loop, 4.1 s at its default pace, so six
    // seconds hold one however late the connection came.
    ChildProcess Record({"jack_rec", "-f", Wav, "-d", "6", "-b", "16", "synth:left", "synth:right"}, Jack.Env(),
                        Jack.Dir + "/jack_rec.out");
    EXPECT_EQ(Record.Wait(20.0), 0) << Record.Output();
    const SoundFile Heard(Wav);
    ASSERT_TRUE(Heard.Opened) << Heard.Error;
    float Peak = 0.0f;
    for (float v : Heard.Samples) Peak = std::max(Peak, std::fabs(v));
    EXPECT_GT(Peak, 0.01f) << "silence from a new instance";
    Jalv.CloseInput();
    Jalv.Stop(JackSession::ClientGrace);
    Synth.CloseInput();
    Synth.Stop(JackSession::ClientGrace);
}
