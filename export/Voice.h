// The host's own little voice for hearing a render: a sine oscillator that follows
// "note out" and a linear attack/release envelope gated by "trigger out". The phase runs
// on through note and pitch changes, and the envelope never jumps, so note edges don't
// click. A note-off that also drops the frequency to 0 Hz releases at the old pitch, and
// a 0 Hz note stays silent.
#pragma once

#include <cstdint>

struct VoiceOptions {
    float AttackTime = 0.003f;   // seconds from silence to full level
    float ReleaseTime = 0.008f;  // seconds from full level to silence
    float Level = 0.5f;          // peak amplitude
};

class Voice {
public:
    explicit Voice(int SampleRate, const VoiceOptions &Options = VoiceOptions());
    // Renders n samples into Out from n samples of each module output. Allocates nothing.
    void Render(const float *noteOut, const float *trigOut, float *Out, int n);

    double SampleRate;
    float Level;
    float AttackStep;   // envelope rise per sample
    float ReleaseStep;  // envelope fall per sample
    float Envelope = 0.0f;
    uint32_t Phase = 0;      // a full turn is 2^32
    uint32_t Increment = 0;  // per sample, from the last non-zero frequency
    float LastRaw = -1.0f;   // "note out" value behind Increment
    bool Audible = false;    // last frequency seen was above 0 Hz
};
