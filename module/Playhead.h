// The player's state in locals while the engine's Run goes over a block, and the move of
// one step: the loops read and write no members (and no port buffer can alias them); the
// engine takes the state back once at the end. Patterns change only between calls, so the
// played string is taken once. Used by gremmelEngine alone, on its thread.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "module/ClockWalk.h"
#include "module/NoteTable.h"
#include "module/gremmelEngine.h"

struct Playhead {
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }

    // "+" and "-" on a pointer a patch may have left at the edge of int: wrap, never overflow.
    static int Nudge(int Pointer, int By) {
        return static_cast<int>(static_cast<unsigned>(Pointer) + static_cast<unsigned>(By));
    }

    // A pattern's length as the player counts it.
    static int LengthOf(const std::string &Pattern) {
        return Pattern.size() > static_cast<std::string::size_type>(INT_MAX) ? INT_MAX
                                                                             : static_cast<int>(Pattern.size());
    }

    // The step's move: the position goes on (to 0 past the end, or from a position a patch
    // left below -1, without overflowing) and the symbol there acts. True when the note's
    // frequency changed.
    static bool PlaySymbol(const float *Table, const char *Symbols, int Length, bool Cut, int Note, int &Pos,
                           int &Pointer, float &Frequency, float &Trigger) {
        Pos = (Pos < -1 || Pos >= Length) ? 0 : Pos + 1;
        if (Pos >= Length) return false;
        switch (Symbols[Pos]) {
        case '!':
            Pointer = Note;
            break;
        case '+':
            Pointer = Nudge(Pointer, 1);
            break;
        case '-':
            Pointer = Nudge(Pointer, -1);
            break;
        case 'O': {
            // The true remainder, so a pointer driven below 0 still plays a note.
            int Index = Pointer % NoteTableSize;
            if (Index < 0) Index += NoteTableSize;
            Frequency = Table[Index];
            Trigger = 1.0f;
            return true;
        }
        case 'o':
            Trigger = 0.0f;
            if (!Cut) break;
            Frequency = 0.0f;
            return true;
        default:
            break;
        }
        return false;
    }

    explicit Playhead(gremmelEngine &e)
        : Period(e.SamplePeriod), Step(OwnStep(e)), Cut(e.NoteCut), Time(e.Clock), Pos(e.Position),
          Frequency(e.OutFrequency), Trigger(e.OutTrigger), High(e.Triggered), Pointer(e.NotePointer), Note(e.InNote),
          Table(e.Notes.Frequencies), Lookup(e.Notes) {
        // Under a host clock a clock a patch left at infinity or NaN starts from 0.
        if (e.HostClock && !(Time < Step)) Time = 0.0f;
        const std::string &Pattern = e.Patterns[e.Current].CurrentString;
        Symbols = Pattern.data();
        Length = LengthOf(Pattern);
        gremmelEngine::ClockMemory &Learnt = e.Memory;
        Learnt.Learn(Period);
        Clocks = Learnt.Clocks;
        StretchStep = Learnt.Step;
        StretchAdds = Learnt.Adds;
        StretchReached = Learnt.Reached;
        // The clock left by the last call is the one its count was taken for.
        Since = Learnt.Since >= 0 && Time == Learnt.At ? Learnt.Since : Time == 0.0f ? 0 : -1;
    }

    void WriteBack(gremmelEngine &e) const {
        e.Clock = Time;
        e.Position = Pos;
        e.OutFrequency = Frequency;
        e.OutTrigger = Trigger;
        e.Triggered = High;
        e.NotePointer = Pointer;
        e.InNote = Note;
        e.Memory.Step = StretchStep;
        e.Memory.Adds = StretchAdds;
        e.Memory.Reached = StretchReached;
        e.Memory.Since = Since;
        e.Memory.At = Time;
    }

    // A host clock: the own clock never reaches an infinite step time.
    static float OwnStep(const gremmelEngine &e) {
        return e.HostClock ? std::numeric_limits<float>::infinity() : e.StepTime;
    }

    // The stretch from one step to the next is known for this step time.
    bool Remembered() const { return StretchAdds > 0 && StretchStep == Step; }

    void Count(int Adds) {
        if (Since >= 0) Since = Since > INT_MAX - Adds ? -1 : Since + Adds;
    }

    // Adds Period to Time up to Count times, as ClockWalk::Walk, starting from the early
    // clocks learnt when the count from 0 is known.
    int Walk(int Count) {
        int Done = 0;
        constexpr int Early = gremmelEngine::ClockMemory::Early;
        if (Since >= 0 && Since < Early - 1) {
            const int Last = Count < Early - 1 - Since ? Since + Count : Early - 1;
            int k = Since + 1;
            if (!(Clocks[Last] < Step)) {
                while (Clocks[k] < Step) ++k;
            } else {
                k = Last;
            }
            Time = Clocks[k];
            Done = k - Since;
            if (!(Time < Step) || Done == Count) return Done;
        }
        return Done + ClockWalk::Walk(Time, Period, Count - Done, Step);
    }

    // One step: the clock starts again and the next symbol acts.
    void StepOn() {
        Time = 0.0f;
        Since = 0;
        PlaySymbol(Table, Symbols, Length, Cut, Note, Pos, Pointer, Frequency, Trigger);
    }

    // A rising edge on "trigger in", f the decoded "note in": a step follows in the same sample.
    void Restart(double f) {
        Note = Lookup.Entry(f, Note);
        Pos = -1;
        Time = Step;
        High = true;
    }

    // Up to Left samples with the trigger latch left alone, stopping after the step that
    // changes an output. Returns the samples gone over. Each stretch from a step to the
    // next is the remembered one or walked by ClockWalk, with the very sums of adding the
    // period sample by sample; a clock, period or step time that is no ordinary number
    // (from a patch) is added sample by sample.
    int ToChange(int Left) {
        const uint32_t FrequencyBefore = Bits(Frequency), TriggerBefore = Bits(Trigger);
        int Done = 0;
        while (Done < Left) {
            const float Before = Time;
            int Adds;
            if (!ClockWalk::Applies(Time, Period, Step)) {
                Time = Time + Period;
                Adds = 1;
            } else if (Since >= 0 && Remembered() && Since < StretchAdds && StretchAdds - Since <= Left - Done) {
                // (A clock that ran past the remembered stretch under another step time steps
                // at once: the walk finds that.)
                Adds = StretchAdds - Since;
                Time = StretchReached;
            } else {
                Adds = Walk(Left - Done);
            }
            Done += Adds;
            Count(Adds);
            if (Time < Step) continue;
            // The clock only rises from 0, so one that was below Step before these additions
            // was below it all the way: its count is the stretch to remember.
            if (Since > 0 && Before < Step) {
                StretchStep = Step;
                StretchAdds = Since;
                StretchReached = Time;
            }
            StepOn();
            if (Bits(Frequency) != FrequencyBefore || Bits(Trigger) != TriggerBefore) break;
        }
        return Done;
    }

    const float *Clocks;  // the early clocks learnt for this period
    // The stretch from a step to the next, when known for StretchStep.
    float StretchStep;
    int StretchAdds;
    float StretchReached;
    const char *Symbols;
    int Length;
    const float Period, Step;
    const bool Cut;
    float Time;
    int Pos;
    float Frequency, Trigger;
    bool High;
    int Pointer, Note;
    const float *Table;
    const gremmelEngine::NoteMap &Lookup;
    int Since;  // samples since the clock last started from 0; -1: unknown
};
