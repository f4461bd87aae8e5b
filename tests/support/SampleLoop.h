// The player as the plain sample-by-sample loop runs it, written out as the reference the
// engine's block function and its event-to-event Advance are held to, bit for bit.
#pragma once

#include <string>

#include "framework/TavrinPlugin.h"
#include "module/NoteTable.h"

struct LoopPlayer {
    float Period, Step, Time, Frequency, Trigger;
    int Pos, Pointer, Note;
    bool High, Cut;
};

inline int FindNoteByScan(double f, int Keep) {
    for (int j = 0; j + 1 < NoteTableSize; ++j)
        if (NoteTable[j] < f && f <= NoteTable[j + 1]) return j;
    return Keep;
}

// The loop as the player ran it sample by sample.
inline void PlaySampleLoop(LoopPlayer &p, const std::string &Pattern, const float *NoteIn, const float *TriggerIn,
                           float *NoteOut, float *TriggerOut, int Count) {
    const int Length = static_cast<int>(Pattern.size());
    float Pitch = TavrinPlugin::EncodePitch(p.Frequency);
    for (int i = 0; i < Count; ++i) {
        p.Time = p.Time + p.Period;
        if (NoteOut) NoteOut[i] = Pitch;
        if (TriggerOut) TriggerOut[i] = p.Trigger;
        const float t = TriggerIn ? TriggerIn[i] : 0.0f;
        if (t < 0.01f) {
            p.High = false;
        } else if (t >= 0.01f && !p.High) {
            p.Note = FindNoteByScan(NoteIn ? TavrinPlugin::DecodePitch(NoteIn[i]) : 0.0, p.Note);
            p.Pos = -1;
            p.Time = p.Step;
            p.High = true;
        }
        if (!(p.Time < p.Step)) {
            p.Time = 0.0f;
            p.Pos = (p.Pos < -1 || p.Pos >= Length) ? 0 : p.Pos + 1;
            if (p.Pos < Length) {
                switch (Pattern[p.Pos]) {
                case '!':
                    p.Pointer = p.Note;
                    break;
                case '+':
                    p.Pointer = int(unsigned(p.Pointer) + 1u);
                    break;
                case '-':
                    p.Pointer = int(unsigned(p.Pointer) - 1u);
                    break;
                case 'O': {
                    int Index = p.Pointer % NoteTableSize;
                    if (Index < 0) Index += NoteTableSize;
                    p.Frequency = NoteTable[Index];
                    Pitch = TavrinPlugin::EncodePitch(p.Frequency);
                    p.Trigger = 1.0f;
                    break;
                }
                case 'o':
                    if (p.Cut) {
                        p.Frequency = 0.0f;
                        Pitch = TavrinPlugin::EncodePitch(p.Frequency);
                    }
                    p.Trigger = 0.0f;
                    break;
                default:
                    break;
                }
            }
        }
    }
}
