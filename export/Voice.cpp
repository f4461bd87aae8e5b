#include "export/Voice.h"

#include <cmath>

#include "framework/TavrinPlugin.h"
#include "host/NoteDetector.h"

namespace {

constexpr int TableBits = 10;
constexpr int TableSize = 1 << TableBits;
constexpr int FractionBits = 32 - TableBits;

// One turn of a sine with a guard point, so interpolation never wraps.
const float *SineTable() {
    static float Table[TableSize + 1];
    static bool Made = [] {
        for (int i = 0; i <= TableSize; i++) Table[i] = float(std::sin(2.0 * M_PI * i / TableSize));
        return true;
    }();
    (void)Made;
    return Table;
}

float Step(float Time, double SampleRate) {
    // A time of zero or less switches at once.
    return Time > 0.0f ? float(1.0 / (double(Time) * SampleRate)) : 1.0f;
}

}  // namespace

Voice::Voice(int Rate, const VoiceOptions &Options)
    : SampleRate(Rate), Level(Options.Level), AttackStep(Step(Options.AttackTime, Rate)),
      ReleaseStep(Step(Options.ReleaseTime, Rate)) {}

void Voice::Render(const float *noteOut, const float *trigOut, float *Out, int n) {
    const float *Table = SineTable();
    const float FractionScale = 1.0f / float(1u << FractionBits);
    for (int i = 0; i < n; i++) {
        // The frequency changes only at note edges: decode it only then.
        if (noteOut[i] != LastRaw) {
            LastRaw = noteOut[i];
            double f = TavrinPlugin::DecodePitch(LastRaw);
            Audible = f > 0.0;
            // Keep the old pitch through 0 Hz, so a cut note releases where it was.
            if (Audible) Increment = uint32_t(std::fmod(f / SampleRate, 1.0) * 4294967296.0);
        }
        if (Audible && trigOut[i] >= NoteDetector::Threshold) {
            Envelope += AttackStep;
            if (Envelope > 1.0f) Envelope = 1.0f;
        } else {
            Envelope -= ReleaseStep;
            if (Envelope < 0.0f) Envelope = 0.0f;
        }
        uint32_t Index = Phase >> FractionBits;
        float Fraction = float(Phase & ((1u << FractionBits) - 1)) * FractionScale;
        float s = Table[Index] + (Table[Index + 1] - Table[Index]) * Fraction;
        Out[i] = s * Envelope * Level;
        Phase += Increment;
    }
}
