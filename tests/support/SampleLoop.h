// The player as the plain sample-by-sample loop runs it, written out as the reference the
// engine's block function and its event-to-event Advance are held to, bit for bit, and the
// drawn players both tests sweep.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "framework/TavrinPlugin.h"
#include "module/NoteTable.h"
#include "module/gremmelEngine.h"
#include "support/TestHost.h"

struct LoopPlayer {
    float Period, Step, Time, Frequency, Trigger;
    int Pos, Pointer, Note;
    bool High, Cut;
};

// A float's bits, so that NaNs and signed zeros compare as they are.
inline uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The loop's player as the engine holds it now.
inline LoopPlayer LoopOf(const gremmelEngine &e) {
    return {e.SamplePeriod, e.StepTime,    e.Clock,  e.OutFrequency, e.OutTrigger,
            e.Position,     e.NotePointer, e.InNote, e.Triggered,    e.NoteCut};
}

// The first field in which the engine's player differs from the loop's, or "" when none
// does (the clock and the outputs compared bit for bit).
inline std::string PlayerDifference(const gremmelEngine &e, const LoopPlayer &p) {
    if (Bits(e.Clock) != Bits(p.Time)) return "clock";
    if (e.Position != p.Pos) return "position";
    if (e.NotePointer != p.Pointer) return "note pointer";
    if (e.InNote != p.Note) return "incoming note";
    if (e.Triggered != p.High) return "trigger latch";
    if (Bits(e.OutFrequency) != Bits(p.Frequency)) return "frequency out";
    if (Bits(e.OutTrigger) != Bits(p.Trigger)) return "trigger out";
    return "";
}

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

// The engine as both bit-for-bit tests draw it: a pattern of fewer than MaxLength symbols
// from Alphabet, the step time and clock given, then NoteCut and a position from -5 on.
inline void DrawPlayer(gremmelEngine &e, std::mt19937 &Random, const std::string &Alphabet, int MaxLength,
                       int Positions, float Step, float Clock) {
    std::string Pattern;
    const int Length = int(Random() % MaxLength);
    for (int k = 0; k < Length; ++k) Pattern += Alphabet[Random() % Alphabet.size()];
    e.Patterns[0].CurrentString = Pattern;
    e.StepTime = Step;
    e.Clock = Clock;
    e.NoteCut = Random() % 2;
    e.Position = int(Random() % Positions) - 5;
}

// One case of the sweep: the host's sample rate, and the step time and clock a player is drawn with.
struct SweepCase {
    int Rate;
    float Step, Clock;
};

inline std::ostream &operator<<(std::ostream &o, const SweepCase &c) {
    return o << c.Rate << " Hz, step " << c.Step << ", clock " << c.Clock;
}

// Every rate with every step time, each with clocks from ordinary to absurd, rates outermost.
inline std::vector<SweepCase> Sweep(std::initializer_list<int> Rates, std::initializer_list<float> Steps) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Clocks[] = {0.0f, -0.0f, 0.3f, 1e6f, 1e-40f, 7.0f, NaN, -1.0f, 0.001f};
    std::vector<SweepCase> Cases;
    for (int Rate : Rates)
        for (float Step : Steps)
            for (float Clock : Clocks) Cases.push_back({Rate, Step, Clock});
    return Cases;
}

// A module initialised at the case's rate and drawn by DrawPlayer, with the pattern drawn.
// Owns the host record the module points to, so it stays where it was made.
struct DrawnPlayer {
    DrawnPlayer(const SweepCase &c, std::mt19937 &Random, const std::string &Alphabet, int MaxLength, int Positions)
        : Host(TestHost(1, c.Rate)) {
        Engine.Initialise(&Host);
        DrawPlayer(Engine, Random, Alphabet, MaxLength, Positions, c.Step, c.Clock);
        Pattern = Engine.Patterns[0].CurrentString;
    }
    DrawnPlayer(const DrawnPlayer &) = delete;
    DrawnPlayer &operator=(const DrawnPlayer &) = delete;

    const HostInfo Host;
    gremmelEngine Engine;
    std::string Pattern;
};
