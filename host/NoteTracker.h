// Reads notes off the module's two outputs: what sounds at each sample is the MIDI note
// nearest to "note out" while "trigger out" is high, or nothing. Both outputs change on
// the same sample (the module writes them together), so the frequency seen where the
// trigger rises is already the new note's. The exports (MIDI, piano roll) share this so
// they agree on every note; the tracker only sees sample values, never the module.
#pragma once


class NoteTracker {
public:
    static constexpr int None = -1;
    // The module's own trigger input counts 0.01 and above as high.
    static constexpr float GateThreshold = 0.01f;

    // Decodes the pitch convention: -1..+1 carries 0..13000 Hz.
    static double Frequency(float v) { return double(v) * 6500.0 + 6500.0; }
    // Nearest equal-tempered MIDI note (69 = 440 Hz), or None for 0 Hz and for
    // frequencies whose nearest note lies outside 0..127.
    static int NearestNote(double f);

    // Calls Change(sample, from, to) at every sample where the sounding note changes,
    // from and to being notes or None; samples count from the first one written.
    template <class F> void Scan(const float *noteOut, const float *trigOut, int n, F &&Change);
    // Ends a note still sounding after the last sample written.
    template <class F> void End(F &&Change);

    long long Position = 0;  // samples scanned so far
    int Sounding = None;
    bool Gate = false;
    float LastRaw = -1.0f;   // "note out" value behind LastNote, so log2 runs only on changes
    int LastNote = None;
};

template <class F> void NoteTracker::Scan(const float *noteOut, const float *trigOut, int n, F &&Change) {
    for (int i = 0; i < n; i++) {
        Gate = trigOut[i] >= GateThreshold;
        int Now = None;
        if (Gate) {
            if (noteOut[i] != LastRaw) {
                LastRaw = noteOut[i];
                LastNote = NearestNote(Frequency(LastRaw));
            }
            Now = LastNote;
        }
        if (Now != Sounding) {
            Change(Position + i, Sounding, Now);
            Sounding = Now;
        }
    }
    Position += n;
}

template <class F> void NoteTracker::End(F &&Change) {
    if (Sounding != None) Change(Position, Sounding, None);
    Sounding = None;
}
