/*
 * Makes a constant note and a pulse train and lends them to the free inputs of a Rack's modules.
 * SetNote and SetTrigger must come before Attach, which plugs in only signals that have been set.
 * Fill then runs once per block, and Detach takes back what Attach recorded in Plugged.
 */
#include "host/HostSignals.h"

#include <algorithm>
#include <cmath>

#include "framework/TavrinPlugin.h"
#include "host/HostError.h"
#include "host/Rack.h"

namespace {
// Rounding k * Period afresh, not adding up rounded periods, keeps errors from piling up: a Period
// of 2.5 starts pulses at 0, 3, 5, 8, 10.
long long PulseStart(long long k, double Period) { return std::llround(static_cast<double>(k) * Period); }
}  // namespace

HostSignals::HostSignals(int BufferSize, int SampleRate)
    : Note(BufferSize), Trigger(BufferSize), HasNote(false), HasTrigger(false), Rate(SampleRate), Period(0), Pulse(0),
      Attached(nullptr) {}

HostSignals::~HostSignals() { Detach(); }

void HostSignals::SetTrigger(double Interval) {
    double p = Interval * Rate;
    // Written as a negation so that NaN is refused too.
    if (!(p >= 2.0)) throw HostError("a trigger interval must be at least two samples long");
    Period = p;
    Pulse = 0;
    HasTrigger = true;
}

void HostSignals::SetNote(double Hz) {
    float v = TavrinPlugin::EncodePitch(static_cast<float>(Hz));
    for (int i = 0; i < Note.GetLength(); i++) Note.Set(i, v);
    HasNote = true;
}

void HostSignals::Attach(Rack &R) {
    Detach();
    Attached = &R;
    for (int m = 0; m < R.Size(); m++) {
        TavrinPlugin &p = R.Plugin(m);
        // SetInput returns false when the module has no such port, so Plugged lists only inputs
        // that really took the buffer.
        if (HasNote && !R.InputWired(m, 0) && p.SetInput(0, &Note)) Plugged.emplace_back(m, 0);
        if (HasTrigger && !R.InputWired(m, 1) && p.SetInput(1, &Trigger)) Plugged.emplace_back(m, 1);
    }
}

// The Rack must still exist here. The size test skips entries whose module index is no longer in
// it.
void HostSignals::Detach() {
    if (Attached)
        for (auto &mi : Plugged)
            if (mi.first < Attached->Size()) Attached->Plugin(mi.first).SetInput(mi.second, nullptr);
    Plugged.clear();
    Attached = nullptr;
}

// Only the trigger changes from block to block; the note buffer keeps what SetNote put there.
void HostSignals::Fill(long long First) {
    if (!HasTrigger) return;
    long long Width = std::max<long long>(1, std::llround(Period / 2));
    // A run that starts again from an earlier sample starts counting pulses again.
    if (PulseStart(Pulse, Period) > First) Pulse = 0;
    for (int i = 0; i < Trigger.GetLength(); i++) {
        long long s = First + i;
        while (PulseStart(Pulse + 1, Period) <= s) ++Pulse;
        Trigger.Set(i, s - PulseStart(Pulse, Period) < Width ? 1.0f : 0.0f);
    }
}
