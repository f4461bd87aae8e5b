// Reads notes off a module's two outputs, sample by sample: a note starts where "trigger
// out" rises to Threshold, ends where it falls below, and a change of "note out" while the
// trigger stays high ends the old note and starts a new one on the same sample. The printed
// events, the exports and the LV2 MIDI output all read notes through this one class, so
// they agree on every edge. It only sees sample values, never the module, and Scan neither
// allocates nor locks, so a real-time audio callback may call it.
#pragma once

#include "framework/TavrinPlugin.h"

struct NoteChange {
    long long Sample;  // counted from the first sample scanned
    bool On;
    double Frequency;  // Hz, decoded from the pitch convention
    int Note;          // nearest MIDI note 0..127, or NoteDetector::None (-1)
};

class NoteDetector {
public:
    static constexpr int None = -1;
    // The module's own trigger input counts 0.01 and above as high.
    static constexpr float Threshold = 0.01f;

    // Notes of 0 Hz or outside MIDI notes 0..127 are reported (the printed events) or
    // dropped, on and off alike (MIDI, the piano roll).
    bool KeepSilent = true;

    // Calls Report(const NoteChange &) at every note edge in n samples, in sample order.
    template <class F>
    void Scan(const float *noteOut, const float *trigOut, int n, F &&Report);
    // Ends a note still sounding after the last sample scanned.
    template <class F>
    void End(F &&Report);
    // Forgets the sounding note, for a caller that ended it itself; Position is kept.
    void Reset();

    // Nearest equal-tempered MIDI note (69 = 440 Hz), or None for 0 Hz, for anything that
    // is not a frequency, and for frequencies whose nearest note lies outside 0..127.
    static int NearestNote(double Hz);

    long long Position = 0;  // samples scanned so far
    bool Sounding = false;   // a note is on, whether reported or dropped
    float Raw = 0.0f;        // the "note out" value of the sounding note
    double Frequency = 0.0;  // its frequency
    int Note = None;         // its MIDI note

private:
    bool Reported() const { return KeepSilent || Note != None; }
};

template <class F>
void NoteDetector::Scan(const float *noteOut, const float *trigOut, int n, F &&Report) {
    for (int i = 0; i < n; i++) {
        const bool High = trigOut[i] >= Threshold;
        const long long s = Position + i;
        if (Sounding && (!High || noteOut[i] != Raw)) {
            if (Reported()) Report(NoteChange{s, false, Frequency, Note});
            Sounding = false;
        }
        if (High && !Sounding) {
            Sounding = true;
            Raw = noteOut[i];
            Frequency = TavrinPlugin::DecodePitch(Raw);
            Note = NearestNote(Frequency);
            if (Reported()) Report(NoteChange{s, true, Frequency, Note});
        }
    }
    Position += n;
}

template <class F>
void NoteDetector::End(F &&Report) {
    if (Sounding && Reported()) Report(NoteChange{Position, false, Frequency, Note});
    Reset();
}
