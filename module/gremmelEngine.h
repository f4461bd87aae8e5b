// Everything of the module that needs no window: the four patterns, the per-sample player,
// the pattern commands and the patch text. `gremmel` adds the window and the toolkit pass;
// the LV2 plug-ins drive this class alone, so their binary carries no toolkit.
// Owns its patterns and their history by value; the settings and player state a patch
// text carries are its PlayerState. The two hooks tell a window (if a subclass has one)
// what to show again; here they do nothing.
#pragma once

#include <climits>
#include <iosfwd>

#include "framework/TavrinPlugin.h"
#include "lsys/LSys.h"
#include "module/ClockWalk.h"
#include "module/NoteTable.h"
#include "module/PatternHistory.h"
#include "module/PlayerState.h"

class gremmelEngine : public TavrinPlugin, public PlayerState {
public:
    // The first patterns are drawn from rand(), or from the owner's Random.
    gremmelEngine();
    explicit gremmelEngine(RandomSource &Random);
    ~gremmelEngine() override;

    PluginInfo &Initialise(const HostInfo *h) override;
    // The sample loop alone; the window's subclass adds its event-loop pass.
    void Execute() override { Run(); }
    TavrinPluginGUI *CreateGUI() override { return nullptr; }
    void StreamOut(std::ostream &s) override;
    void StreamIn(std::istream &s) override { Load(s); }
    // StreamIn that tells whether the text was taken; a refused text changes nothing.
    bool Load(std::istream &s);

    // One block of Host->BufferSize samples through the player, on the port buffers.
    void Run();
    // The player on raw arrays of n samples: what Run() does to its port buffers. A null
    // input reads as 0.0 and a null output is not written, as for a missing port.
    void Run(const float *NoteIn, const float *TriggerIn, float *NoteOut, float *TriggerOut, int n);
    // The player over up to n samples whose inputs hold one value throughout, writing no
    // outputs: it stops after the sample whose step changes OutFrequency or OutTrigger, and
    // returns the samples it went over (n when nothing changed). Those samples show the
    // outputs from before the call, the samples after them the new ones. The state, clock
    // included, is bit for bit what Run over the same samples leaves. NoteIn is a "note in"
    // sample (-1.0, 0 Hz, reads as an unconnected input), TriggerIn a "trigger in" one.
    // Under HostClock, as in Run, only a rising trigger steps. Allocates nothing; costs a
    // few operations per step, not per sample.
    int Advance(int n, float NoteIn = -1.0f, float TriggerIn = 0.0f) {
        if (!Quiet(n, TriggerIn)) return AdvanceOver(n, NoteIn, TriggerIn);
        AdvanceQuietly(n, TriggerIn);
        return n;
    }
    // Whether Advance over n samples of a held TriggerIn only moves the clock, the way most
    // calls do: no rising edge, the clock where the last call left it, counted from 0, and
    // the next step beyond these samples (or only a host's). Then Advance is these few
    // operations, in the caller; everything else goes the long way.
    bool Quiet(int n, float TriggerIn) const {
        return n > 0 && !(TriggerIn >= TriggerLevel && !Triggered) && n <= QuietRoom();
    }
    // The samples that may go Quiet from here while the trigger input holds the latch as it
    // is: up to the own clock's next step (under a host's clock, as far as the count from 0
    // can go), 0 when the clock is not where the last call left it, or its count is not known.
    int QuietRoom() const {
        const StepStretch &s = FromZero;
        if (!(Clock == s.At && s.Period == SamplePeriod && s.Since >= 0)) return 0;
        if (HostClock) return INT_MAX - s.Since;
        return s.Adds > 0 && s.Step == StepTime && s.Since < s.Adds ? s.Adds - s.Since - 1 : 0;
    }
    // Advance where Quiet for these n samples: the clock moves, nothing else. The early
    // clocks are looked up, a clock inside the binade learnt last moves by its stride, and
    // any other is walked.
    void AdvanceQuietly(int n, float TriggerIn) {
        StepStretch &s = FromZero;
        if (s.Since < s.Early - n)
            Clock = s.Clocks[s.Since + n];
        else if (s.Stride.Fits(Clock, n))
            s.Stride.Add(Clock, n);
        else
            WalkQuietly(n);
        // (QuietRoom keeps the count inside its range.)
        s.Since += n;
        s.At = Clock;
        if (TriggerIn < TriggerLevel) Triggered = false;
    }
    // "trigger in" is high from here on.
    static constexpr float TriggerLevel = 0.01f;
    // The first sample in [From, To) of TriggerIn at which the trigger latch, as Triggered
    // holds it now, would move; To when none does. A null TriggerIn reads 0.0, as
    // unconnected. Between such samples the trigger input acts like a held 1.0 (latch
    // high) or 0.0 (low), so Advance can go over them.
    int NextLatchChange(const float *TriggerIn, int From, int To) const;

    // For a host clock: while HostClock is set, Run's own clock runs on but never steps
    // (a clock a patch left at infinity or NaN starts from 0); only trigger edges and
    // Step do. Step plays the next step now, touching neither inputs, outputs nor the
    // trigger latch. Hold plays n samples of a stopped host clock: the note ends (its
    // frequency too under NoteCut), no input is read, nothing steps, and the latch is left
    // high, so an input still high when the clock goes on is no new edge.
    void Step();
    void Hold(float *NoteOut, float *TriggerOut, int n);

    void SetNoteCut(bool b) { NoteCut = b; }
    bool GetNoteCut() { return NoteCut; }
    void SetStepTime(float t) { StepTime = t * 0.5f; }
    float GetStepTime() { return StepTime * 2.0f; }
    void SetMutation(float m);
    float GetMutation();
    void SetCurrent(int n) { Current = n; }
    int GetCurrent() { return Current; }

    // The pattern commands. Each keeps the state it replaces in History. Breed and Clear
    // draw from rand(), or from the owner's Random, and are false when a pattern they would
    // make is longer than LSys::LongestString: then nothing has changed, History neither.
    bool Breed(RandomSource &Random = RandomSource::Standard());
    bool Clear(RandomSource &Random = RandomSource::Standard());
    void Push();
    // Back to the patterns and Generations before the last command, and forward again;
    // the player, Current, Mutation, speed and NoteCut stay as they are. False when there
    // is nothing to undo (redo). The history is not part of the patch text.
    bool Undo();
    bool Redo();

    // What a note pointer plays and where "note in" puts it: the module's own table and its
    // interval lookup unless an owner (a plug-in's scale) hands tables of its own, which it
    // keeps alive and unchanged while the player runs. Entries: the entry for each MIDI
    // note, taken for the note nearest the incoming frequency. Not part of the patch text.
    struct NoteMap {
        const float *Frequencies = NoteTable;
        const unsigned char *Entries = nullptr;
        // The entry for a frequency on "note in", or Keep when it is no note.
        int Entry(double Hz, int Keep) const;
    };
    NoteMap Notes;
    float SamplePeriod;
    LSys Patterns[4];
    bool Triggered;
    bool HostClock = false;  // not part of the patch text
    PatternHistory History;
    // The clock on its way up from 0 under one SamplePeriod, as Run and Advance learn it: the
    // same after every step while SamplePeriod and StepTime stay, so it is walked once, not
    // per step. Not part of the patch text.
    struct StepStretch {
        static constexpr int Early = 256;
        float Period = 0.0f;       // the period all below were counted under
        float Clocks[Early] = {};  // the clock after k additions from 0, where the walk is slowest
        float Step = 0.0f;
        int Adds = 0;  // additions from 0 until the clock reaches Step; 0: not known yet
        float Reached = 0.0f;
        int Since = -1;            // additions from 0 to the end of the last call, -1: unknown
        float At = 0.0f;           // the clock there
        ClockWalk::Stride Stride;  // the binade the clock was last in, for Advance's quiet calls
    };
    StepStretch FromZero;

protected:
    // Pattern i has a new string.
    virtual void ShowPattern(int) {}
    // The settings may have changed under the window's controls.
    virtual void ShowValues() {}

private:
    // Advance's ways past what its quiet calls can tell, and through the steps, apart so
    // that the common call, which only moves the clock, stays small.
    [[gnu::noinline]] int AdvanceOver(int n, float NoteIn, float TriggerIn);
    [[gnu::noinline]] void WalkQuietly(int n);
    [[gnu::noinline]] int AdvanceStepping(int n, float NoteIn, float TriggerIn);
    // Records Before when it was Taken whole; either way the redo side is gone.
    void Keep(PatternHistory::State &&Before, bool Taken) noexcept;
};
