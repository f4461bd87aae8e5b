// The pattern player: step timing, the symbols, the trigger input and its note search,
// and the one-sample lag of the outputs.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "module/NoteTable.h"
#include "support/ModuleRig.h"

namespace {

// Runs without a display whatever the caller's environment: the event-loop pass at the
// end of every block must be harmless then.
const bool NoDisplay = (unsetenv("DISPLAY"), true);

// Tests compare this with EXPECT_EQ, so it has to give the very float the player writes: the
// product is taken in double with a float reciprocal, and only the end result is rounded to float.
// 0 Hz gives -1, 440 Hz about -0.9323077.
float Encoded(float Hz) { return static_cast<float>((double(Hz) * double(1.0f / 13000.0f)) * 2.0 - 1.0); }

// Stays in double, because the interval tests need frequencies closer together than floats are. A
// signal of -1 gives 0 Hz, 1 gives 13000 Hz.
double Decoded(float v) { return double(v) * 6500.0 + 6500.0; }

// The smallest signal value that decodes to more than Hz.
float JustAbove(double Hz) {
    // The rounded guess may land on either side of Hz. The first loop walks down until it is at or
    // below Hz, so that the second stops on the very first float above it. The 2.0f and -2.0f only
    // give nextafter a direction.
    float v = static_cast<float>((Hz - 6500.0) / 6500.0);
    while (Decoded(v) > Hz) v = std::nextafter(v, -2.0f);
    while (Decoded(v) <= Hz) v = std::nextafter(v, 2.0f);
    return v;
}

// A module that steps on every sample (StepTime 0) through String.
void Steady(ModuleRig &r, const char *String) {
    // The string goes to the pattern selected at the time of the call, so a test that wants
    // another one must select it first.
    r.Module.StepTime = 0.0f;
    r.Module.Patterns[r.Module.Current].CurrentString = String;
}

}  // namespace

TEST(Player, NewModuleIsSilentUntilItsFirstNoteOn) {
    ModuleRig r(64, 44100, false);
    r.Run();
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(r.NoteOut(i), -1.0f) << i;
        ASSERT_EQ(r.TriggerOut(i), 0.0f) << i;
    }
}

// Exact arithmetic puts half a second at 22050 samples. The 22048 pinned here reflects the
// rounding of a summed float period, so another type or order of addition in the clock can move
// the step.
TEST(Player, StepsFallOnThe22048thSampleAt44100HzAndHalfASecond) {
    ModuleRig r(22048, 44100, false);
    ASSERT_EQ(r.Module.SamplePeriod, static_cast<float>(1.0 / 44100.0));
    r.Module.Patterns[0].CurrentString = "0O.";
    r.Module.NotePointer = 69;

    // Without a trigger the first step plays index 1, the note-on.
    r.Host.BufferSize = 22047;
    r.Run();
    EXPECT_EQ(r.Module.Position, 0);
    EXPECT_EQ(r.Module.OutTrigger, 0.0f);
    // This one-sample block is the 22048th sample. The block before it ended with nothing played,
    // which pins the step to exactly here.
    r.Host.BufferSize = 1;
    r.Run();
    EXPECT_EQ(r.Module.Position, 1);
    EXPECT_EQ(r.Module.Clock, 0.0f);
    EXPECT_EQ(r.Module.OutFrequency, 440.0f);
    EXPECT_EQ(r.NoteOut(0), -1.0f) << "the note shows from the next sample";

    r.Host.BufferSize = 22048;
    r.Run();
    EXPECT_EQ(r.Module.Position, 2) << "the next step is 22048 samples later";
    EXPECT_EQ(r.NoteOut(0), Encoded(440.0f));
    // The step to index 2 falls on this last sample, whose output still shows the state from
    // before it.
    EXPECT_EQ(r.TriggerOut(22047), 1.0f);
    r.Host.BufferSize = 22047;
    r.Run();
    EXPECT_EQ(r.Module.Position, 2);
}

TEST(Player, RisingTriggerPlaysTheFirstSymbolAtOnceAndOutputsLagOneSample) {
    ModuleRig r(64);
    r.Module.SetInput(0, nullptr);
    r.Module.Patterns[0].CurrentString = "O";
    r.Module.NotePointer = 69;
    // The default step time is far longer than 64 samples, so the note can only come from the edge
    // at sample 10.
    for (int i = 10; i < 64; ++i) r.TriggerIn.Set(i, 1.0f);
    r.Run();
    EXPECT_EQ(r.Module.OutFrequency, 440.0f);
    EXPECT_EQ(r.NoteOut(10), -1.0f);
    EXPECT_EQ(r.TriggerOut(10), 0.0f);
    EXPECT_NEAR(r.NoteOut(11), -0.9323077f, 1e-7f);
    EXPECT_EQ(r.TriggerOut(11), 1.0f);
    EXPECT_EQ(r.Module.Position, 0);
    EXPECT_TRUE(r.Module.Triggered);
    EXPECT_EQ(r.Module.InNote, 64) << "an unconnected note in reads 0 Hz, which matches no interval";
}

TEST(Player, TriggerRestartsOnlyOnRisingEdgesAtTheThreshold) {
    ModuleRig r(32);
    r.Module.Patterns[0].CurrentString = "+++++";
    // The latch goes high at 0.01 itself and low below it. It rises at sample 0, holds through
    // 0.02, falls at 4, rises at 5, falls at 7 and rises at 9. Each rise plays the first '+',
    // taking the pointer from 64 to 67.
    const float In[] = {0.5f, 0.5f, 0.5f, 0.02f, 0.0099f, 0.01f, 0.01f, 0.0099f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 11; ++i) r.TriggerIn.Set(i, In[i]);
    r.Run();
    EXPECT_EQ(r.Module.NotePointer, 64 + 3) << "restarts at samples 0, 5 and 9 only";
    EXPECT_FALSE(r.Module.Triggered);
}

TEST(Player, RisingTriggerTakesTheNoteFromTheTableInterval) {
    const double Top = NoteTable[127];
    // One float below the smallest value above 440 Hz is the largest one at or below it. An
    // interval leaves out its lower end and includes its upper, so this signal belongs to 68 and
    // the next float up to 69.
    const float AtOrBelow440 = std::nextafter(JustAbove(440.0), -2.0f);
    // Just above 880 Hz by less than half a float step there: it would read as 880 if the
    // decoded value were rounded to float first.
    const float Above880 = JustAbove(880.0);
    // Guards the case itself: if the rounded value were not exactly 880, a search on floats would
    // find 81 as well and the case would show nothing.
    ASSERT_EQ(static_cast<float>(Decoded(Above880)), 880.0f);

    struct Case {
        float Signal;
        int Expected;
    } Cases[] = {
        {AtOrBelow440, 68},
        {JustAbove(440.0), 69},
        {static_cast<float>((440.01 - 6500.0) / 6500.0), 69},
        {Above880, 81},
        {static_cast<float>((12000.0 - 6500.0) / 6500.0), 126},
        {std::nextafter(JustAbove(Top), -2.0f), 126},
        {JustAbove(Top), -1},
        {static_cast<float>((12600.0 - 6500.0) / 6500.0), -1},
        {std::nextafter(JustAbove(NoteTable[0]), -2.0f), -1},
        {JustAbove(NoteTable[0]), 0},
        {-1.0f, -1},
    };
    std::vector<Case> All(std::begin(Cases), std::end(Cases));
    // Both ends of every interval.
    for (int j = 0; j < 127; ++j) {
        // Interval j runs from entry j to entry j + 1, so the last one is 126 and the loop stops
        // short of 127.
        All.push_back({JustAbove(NoteTable[j]), j});
        All.push_back({std::nextafter(JustAbove(NoteTable[j + 1]), -2.0f), j});
    }
    for (const Case &c : All) {
        ModuleRig r(4);
        // A search without a match leaves InNote as it was, so the preset -1 is what the cases
        // outside the table expect to read back.
        r.Module.InNote = -1;
        r.SetNoteIn(c.Signal);
        r.TriggerIn.Set(0, 1.0f);
        r.Run();
        EXPECT_EQ(r.Module.InNote, c.Expected) << "decoded " << Decoded(c.Signal) << " Hz";
    }
}

// Negative pointers wrap upwards, where a plain C++ remainder would stay negative: -75 plays entry
// 57, 220 Hz, and -1 plays entry 131, which is 0 Hz like 128 and 130.
TEST(Player, NoteOnPlaysThePointerModulo132) {
    struct Case {
        int Pointer;
        float Hz;
    } Cases[] = {
        {69, 440.0f}, {130, 0.0f},    {133, 8.662f},  {132 * 5 + 57, 220.0f}, {-1, 0.0f},
        {-4, 0.0f},   {-131, 8.662f}, {-132, 8.176f}, {-133, 0.0f},           {-75, 220.0f},
    };
    for (const Case &c : Cases) {
        ModuleRig r(4, 44100, false);
        Steady(r, ".O");
        r.Module.NotePointer = c.Pointer;
        r.Run();
        EXPECT_EQ(r.Module.OutFrequency, c.Hz) << c.Pointer;
        EXPECT_EQ(r.NoteOut(1), Encoded(c.Hz)) << c.Pointer;
        EXPECT_EQ(r.TriggerOut(1), 1.0f) << c.Pointer;
    }
}

TEST(Player, NoteOffSilencesTheNoteOnlyWithNoteCut) {
    for (bool Cut : {false, true}) {
        ModuleRig r(4, 44100, false);
        // The first step plays index 1, so 'O' runs at sample 0 and shows at 1, and 'o' runs at 1
        // and shows at 2. The trigger drops either way; only NoteCut takes the frequency to 0 Hz
        // too.
        Steady(r, ".Oo");
        r.Module.NotePointer = 69;
        r.Module.SetNoteCut(Cut);
        r.Run();
        EXPECT_EQ(r.TriggerOut(1), 1.0f);
        EXPECT_EQ(r.TriggerOut(2), 0.0f);
        EXPECT_EQ(r.NoteOut(2), Cut ? -1.0f : Encoded(440.0f)) << Cut;
    }
}

TEST(Player, StringOfNSymbolsPlaysInNPlusOneSteps) {
    // Position starts at 0, so the first step plays "+", then the end, then "O".
    ModuleRig r(9, 44100, false);
    Steady(r, "O+");
    r.Module.NotePointer = 60;
    r.Run();
    // Steps at samples 0..8: +, end, O, +, end, O, +, end, O.
    const int NoteOns[] = {3, 6};
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(r.NoteOut(NoteOns[n]), Encoded(NoteTable[61 + n])) << n;
        EXPECT_EQ(r.NoteOut(NoteOns[n] - 1), n == 0 ? -1.0f : Encoded(NoteTable[60 + n]));
    }
    // The third 'O' runs on the last sample, so its note is visible in OutFrequency but not yet in
    // the output block.
    EXPECT_EQ(r.Module.NotePointer, 63);
    EXPECT_EQ(r.Module.OutFrequency, NoteTable[63]);
}

TEST(Player, BangTakesTheLastIncomingNote) {
    ModuleRig r(8);
    Steady(r, "!O");
    r.SetNoteIn(static_cast<float>((445.0 - 6500.0) / 6500.0));  // interval 69
    r.TriggerIn.Set(0, 1.0f);
    r.Run();
    EXPECT_EQ(r.Module.InNote, 69);
    // The incoming 445 Hz is not passed on: '!' moves the pointer to 69 and 'O' plays that entry
    // of the table.
    EXPECT_EQ(r.Module.OutFrequency, NoteTable[69]);
}

TEST(Player, PositionOutsideTheStringWrapsToTheFirstSymbol) {
    // Position 1 is the end of this one-symbol string. INT_MAX checks that the position is not
    // simply incremented, which would overflow a signed int.
    for (int Start : {1, 5, -2, -1000, INT_MAX, INT_MIN}) {
        ModuleRig r(1, 44100, false);
        Steady(r, "O");
        r.Module.NotePointer = 69;
        r.Module.Position = Start;
        r.Run();
        EXPECT_EQ(r.Module.Position, 0) << Start;
        EXPECT_EQ(r.Module.OutFrequency, 440.0f) << Start;
    }
}

TEST(Player, EmptyStringPlaysOnlySilentSteps) {
    ModuleRig r(16, 44100, false);
    Steady(r, "");
    r.Run();
    // With no symbols, start and end are the same position, so all sixteen steps must leave it at
    // 0 without reading the string.
    EXPECT_EQ(r.Module.Position, 0);
    EXPECT_EQ(r.Module.OutTrigger, 0.0f);
    EXPECT_EQ(r.Module.NotePointer, 64);
}

TEST(Player, PlaysTheSelectedPattern) {
    ModuleRig r(2, 44100, false);
    // The other patterns step the pointer down, so playing a wrong one would give 63 instead of
    // 65.
    for (int i = 0; i < 4; ++i) r.Module.Patterns[i].CurrentString = ".-";
    r.Module.Patterns[2].CurrentString = ".+";
    r.Module.StepTime = 0.0f;
    r.Module.SetCurrent(2);
    r.Run();
    EXPECT_EQ(r.Module.NotePointer, 65);
}

namespace {
// FLTK takes a plain function pointer for a check callback, so the count lives at file level and
// the test resets it before use.
int Passes = 0;
void CountPass(void *) { ++Passes; }
}  // namespace

TEST(Player, EveryBlockEndsWithOneEventLoopPassEvenWhenEmpty) {
    ModuleRig r(8, 44100, false);
    // 7 and the set IsEmpty flag are marks that any write to the output would disturb.
    r.Module.Outputs[0]->Set(7.0f);
    r.Module.Outputs[0]->IsEmpty = true;
    r.Host.BufferSize = 0;
    Fl::add_check(CountPass);
    Passes = 0;
    r.Run();
    r.Host.BufferSize = -5;
    r.Run();
    Fl::remove_check(CountPass);
    EXPECT_EQ(Passes, 2);
    EXPECT_EQ((*r.Module.Outputs[0])[0], 7.0f);
    EXPECT_TRUE(r.Module.Outputs[0]->IsEmpty) << "a block of no samples writes nothing";
    EXPECT_EQ(r.Module.Clock, 0.0f);
}
