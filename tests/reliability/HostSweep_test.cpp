// Sweeps sample rates and block sizes through the real host path: libgremmel.so opened
// with dlopen, the module made by its CreateInstance, driven by the host's rack. The
// module plays "OoOo...", so every step that lands on a symbol flips "trigger out"; the
// expected outputs come from an independent model of the single-precision step clock.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/TavrinPlugin.h"
#include "host/ModuleLibrary.h"
#include "host/Rack.h"
#include "module/gremmelID.h"

namespace {

constexpr int PatternLength = 200;  // "OoOo...": 'O' at even indexes

const ModuleLibrary &Library() {
    static ModuleLibrary lib(std::string(GREMMEL_BINARY_DIR) + "/libgremmel.so", {"gremmel", GremmelID});
    return lib;
}

float Encode(float hz) { return static_cast<float>((double(hz) * double(1.0f / 13000.0f)) * 2.0 - 1.0); }

// Settings: the given step time, position -1 (so the first step plays index 0), note
// pointer 64; pattern 0 the "OoOo..." string without rules, the others "0".
std::string Patch(const std::string &StepTime) {
    std::string s = "2  " + StepTime + " 0 -1 0 0 0 2 0 0 64 64\n";
    std::string pattern;
    for (int i = 0; i < PatternLength; ++i) pattern += (i % 2 == 0) ? 'O' : 'o';
    s += "1 " + std::to_string(PatternLength) + " " + pattern + "0\n\n";
    for (int i = 1; i < 4; ++i) s += "1 1 00\n\n";
    return s;
}

// The outputs sample by sample: the clock adds the single-precision sample period and
// steps when it is no longer below the step time; step k (from 1) plays index
// (k - 1) mod (length + 1), the last of which is the silent end of the string.
struct Model {
    float Period, Step, Clock = 0.0f;
    long long Steps = 0;
    float Trigger = 0.0f, Frequency = 0.0f;

    Model(int Rate, float StepTime) : Period(static_cast<float>(1.0 / double(Rate))), Step(StepTime) {}

    // The two outputs of the next sample, then the state after it.
    void Next(float &NoteOut, float &TriggerOut) {
        NoteOut = Encode(Frequency);
        TriggerOut = Trigger;
        Clock = Clock + Period;
        if (!(Clock < Step)) {
            Clock = 0.0f;
            const long long index = Steps++ % (PatternLength + 1);
            if (index < PatternLength) {
                if (index % 2 == 0) {
                    Trigger = 1.0f;
                    Frequency = 329.628f;  // note 64
                } else {
                    Trigger = 0.0f;
                }
            }
        }
    }
};

struct Case {
    int Rate, Block;
    const char *StepTime;
};

void Sweep(const Case &c) {
    SCOPED_TRACE("rate " + std::to_string(c.Rate) + " Hz, block " + std::to_string(c.Block) + ", step time " +
                 c.StepTime);
    Rack rack(c.Block, c.Rate, [](int) { return Library().Create(); });
    const int m = rack.Add(GremmelID);
    std::istringstream patch(Patch(c.StepTime));
    rack.Plugin(m).StreamIn(patch);

    const float step = std::strtof(c.StepTime, nullptr);
    Model model(c.Rate, step);
    if (c.Block == 0) {
        for (int b = 0; b < 100; ++b) rack.Run();
        EXPECT_EQ(0, rack.SamplesRun);
        return;
    }
    // Long enough for three and a half steps (and at least 1000 samples, several passes
    // through the string at 1 Hz), but no more than 20000 blocks.
    const double needed = std::max(std::ceil(3.5 * double(step) * c.Rate) + 1, 1000.0);
    const long long samples = std::min<long long>(static_cast<long long>(needed), 20000LL * c.Block);
    const long long blocks = (samples + c.Block - 1) / c.Block;

    long long g = 0, visibleSteps = 0;
    float lastTrigger = 0.0f;
    for (long long b = 0; b < blocks; ++b) {
        rack.Run();
        const float *note = rack.OutputData(m, 0);
        const float *trig = rack.OutputData(m, 1);
        ASSERT_NE(nullptr, note);
        ASSERT_NE(nullptr, trig);
        for (int i = 0; i < c.Block; ++i, ++g) {
            float wantNote, wantTrig;
            model.Next(wantNote, wantTrig);
            ASSERT_TRUE(std::isfinite(note[i]) && std::isfinite(trig[i])) << "sample " << g;
            const double hz = double(note[i]) * 6500.0 + 6500.0;
            ASSERT_TRUE(hz > -0.01 && hz < 12543.86) << hz << " Hz at sample " << g;
            ASSERT_EQ(wantTrig, trig[i]) << "trigger out at sample " << g;
            ASSERT_NEAR(wantNote, note[i], 1e-6) << "note out at sample " << g;
            visibleSteps += trig[i] != lastTrigger;
            lastTrigger = trig[i];
        }
    }
    // The model's clock must have stepped in every case that ran long enough.
    if (samples == static_cast<long long>(needed)) {
        EXPECT_GE(model.Steps, 3);
    }
    EXPECT_GE(visibleSteps, model.Steps > 1 ? 1 : 0);
}

}  // namespace

TEST(HostSweep, EveryRateAndBlockSizeSteps) {
    const int rates[] = {1, 8000, 22050, 44100, 48000, 96000, 192000, 768000};
    const int blocks[] = {0, 1, 17, 64, 256, 1024, 2027, 16384};
    int cases = 0;
    for (const char *step : {"0.001", "0.5"})
        for (int rate : rates)
            for (int block : blocks) {
                Sweep(Case{rate, block, step});
                ++cases;
                if (HasFatalFailure()) return;
            }
    RecordProperty("cases", cases);
}
