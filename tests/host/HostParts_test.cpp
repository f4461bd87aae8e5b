// The host's small parts in process: the library loader's checks, the host-made input
// signals and the printed note events.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/TavrinPlugin.h"
#include "host/HostError.h"
#include "host/HostSignals.h"
#include "host/ModuleLibrary.h"
#include "host/NoteEvent.h"
#include "host/Player.h"
#include "module/gremmelID.h"

namespace {

// These functions go straight to the ModuleLibrary constructor, so its type check and Create can
// be tested without loading a library.
TavrinPlugin *NoModule() { return nullptr; }
const char *const *NoIcon() { return nullptr; }
int Id7() { return 7; }
int Id100() { return 100; }

TEST(HostLibrary, OnlyGremmelsTypeIsAccepted) {
    try {
        ModuleLibrary Lib("libother.so", NoModule, NoIcon, Id7, {"gremmel", GremmelID});
        ADD_FAILURE();
    } catch (const HostError &e) {
        EXPECT_STREQ(e.what(), "libother.so holds module type 7, not gremmel (type 100)");
    }
    // The matching type passes the constructor; the null module is detected only when Create is
    // called.
    ModuleLibrary Lib("libnull.so", NoModule, NoIcon, Id100, {"gremmel", GremmelID});
    EXPECT_THROW(Lib.Create(), HostError);
}

TEST(HostLibrary, TheBuiltLibraryMakesModulesThroughCreateInstance) {
    ModuleLibrary Lib(std::string(GREMMEL_BINARY_DIR) + "/libgremmel.so", {"gremmel", GremmelID});
    EXPECT_EQ(Lib.ID, 100);
    EXPECT_STREQ(Lib.GetIcon()[0], "35 36 157 2");
    // Declared after Lib and so destroyed before it, since the module's destructor is code inside
    // the loaded library.
    std::unique_ptr<TavrinPlugin> m(Lib.Create());
    EXPECT_EQ(m->Info.Name, "gremmel");
    EXPECT_EQ(m->Info.NumInputs, 2);
    EXPECT_EQ(m->Info.NumOutputs, 2);
}

// At 1000 Hz a 0.0025 s interval is 2.5 samples: pulses start at 0, 3 (2.5 rounds up),
// 5, 8 (7.5), 10, each high for one sample (half of 2.5, rounded).
TEST(HostSignals, TheTriggerPulsesAtTheIntervalAcrossBlocks) {
    HostSignals s(4, 1000);
    s.SetTrigger(0.0025);
    std::string Seen;
    for (int b = 0; b < 3; b++) {
        // Fill takes the absolute sample position, so the 2.5-sample spacing carries on over block
        // borders instead of restarting.
        s.Fill(b * 4);
        for (int i = 0; i < 4; i++) Seen += s.Trigger[i] == 1.0f ? '1' : s.Trigger[i] == 0.0f ? '0' : '?';
    }
    EXPECT_EQ(Seen, "100101001010");

    HostSignals Square(8, 1000);
    // Four samples per interval, high for half of them: 1, 1, 0, 0.
    Square.SetTrigger(0.004);
    Square.Fill(0);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Square.Trigger[i], i % 4 < 2 ? 1.0f : 0.0f) << i;

    HostSignals TooFast(8, 1000);
    // 1.9 samples cannot hold both a high and a low sample, so the interval is refused.
    EXPECT_THROW(TooFast.SetTrigger(0.0019), HostError);
}

TEST(HostSignals, TheNoteIsCarriedInThePitchConvention) {
    HostSignals s(3, 44100);
    // SetNote fills the buffer itself, with no Fill call, and a later note overwrites the earlier
    // one.
    s.SetNote(6500);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(s.Note[i], 0.0f, 1e-6);  // k = 1/13000 in single precision
    s.SetNote(0);
    EXPECT_FLOAT_EQ(s.Note[2], -1.0f);
}

TEST(HostEvents, EventLinesAndNoteNames) {
    // The nearest semitone wins: A4 and A#4 meet near 452.9 Hz, between 452 and 453.5. More than
    // half a semitone below C-1 or above G9 there is no name, hence "-" for 7.9 and 13000.
    const struct {
        double Hz;
        const char *Name;
    } Names[] = {{440, "A4"}, {261.626, "C4"}, {8.176, "C-1"}, {12543.85, "G9"}, {466.164, "A#4"},
                 {452, "A4"}, {453.5, "A#4"},  {0, "-"},       {7.9, "-"},       {13000, "-"}};
    for (const auto &n : Names) EXPECT_EQ(NoteEvent::NoteName(n.Hz), n.Name) << n.Hz;
    EXPECT_EQ((NoteEvent{22050, 1, true, 329.6280212}).Line(44100), "0.500000 1 on 329.628 E4");
    // 3 / 48000 is 0.0000625 s, printed to six decimals; an off event has frequency 0 and
    // therefore no note name.
    EXPECT_EQ((NoteEvent{3, 0, false, 0}).Line(48000), "0.000063 0 off 0.000 -");
}

TEST(HostPlayer, PlayingTimeIsRoundedUpToWholeBlocks) {
    // 8 s is 352800 samples, or 1378.125 blocks, so 1379; an exact fit, as in the next case, adds
    // no block.
    EXPECT_EQ(Player::BlocksFor(8, 44100, 256), 1379);
    EXPECT_EQ(Player::BlocksFor(1, 256, 256), 1);
    EXPECT_EQ(Player::BlocksFor(0, 44100, 256), 0);
    EXPECT_EQ(Player::BlocksFor(0.001, 44100, 256), 1);
}

}  // namespace
