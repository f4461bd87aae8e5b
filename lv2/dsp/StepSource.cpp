#include "lv2/dsp/StepSource.h"

#include "instrument/HostNumber.h"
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

void StepSource::Step(gremmelEngine &e) {
    if (SyncOn) {
        if (Transport.Step())
            e.StepFromStart(PatternExchange::RootEntry);
        else
            e.Step();
    } else if (Own.Step()) {
        e.StepFromStart();
    } else {
        e.Step();
    }
}
