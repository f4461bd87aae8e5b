#include "lv2/dsp/StepSource.h"

#include <cmath>

#include "instrument/HostNumber.h"
#include "instrument/Meter.h"
#include "lv2/dsp/PatternExchange.h"
#include "module/gremmelEngine.h"

StepSource::StepSource(double SampleRate) : Rate(SampleRate) { Transport.SetSampleRate(SampleRate); }

void StepSource::SetSync(float Sync, float Division) {
    // Sync is no part of the patch text: a restore leaves it as it is.
    Transport.SetDivision(HostNumber::Bounded<int>(Division, 0, TransportSync::Divisions - 1, Transport.Division));
    const bool On = Sync > 0.5f;
    if (On && !SyncOn) Transport.Restart();
    SyncOn = On;
}

void StepSource::SetPace(bool Tempo, double BeatsPerMinute) {
    OwnTempo = !SyncOn && Tempo;
    Own.SetPeriod(Pace::Samples(Pace::TempoSeconds(BeatsPerMinute, Transport.Division), Rate));
}

double StepSource::StepSamples(float StepTime) const {
    if (SyncOn) {
        const double Beats = static_cast<double>(Transport.GridNum) / static_cast<double>(Transport.GridDen);
        return Beats * 60.0 * Rate / (Transport.BeatsPerMinute * std::fabs(Transport.Speed));
    }
    return OwnTempo ? Own.Period : static_cast<double>(StepTime) * Rate;
}

void StepSource::SetMeter(int Bars, int Swing) {
    // Bars of four beats for the own tempo, the host's bars for sync.
    const int64_t BarSteps = Meter::BarSteps(4.0, Pace::DivisionBeats(Transport.Division));
    Own.SetMeter(BarSteps, Bars * BarSteps, Swing);
    Transport.SetMeter(Bars, Swing);
}
