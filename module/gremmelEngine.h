// Everything of the module that needs no window: the four patterns, the per-sample player,
// the pattern commands and the patch text. `gremmel` adds the window and the toolkit pass;
// the LV2 plug-ins drive this class alone, so their binary carries no toolkit.
// Owns its patterns and their history by value; the settings and player state a patch
// text carries are its PlayerState. The two hooks tell a window (if a subclass has one)
// what to show again; here they do nothing.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <iosfwd>

#include "framework/TavrinPlugin.h"
#include "lsys/LSys.h"
#include "module/NoteTable.h"
#include "module/PatternHistory.h"
#include "module/PlayerState.h"
#include "module/TriggerEdge.h"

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
    // Under HostClock, as in Run, only a rising trigger steps. Allocates nothing.
    int Advance(int n, float NoteIn = -1.0f, float TriggerIn = 0.0f);
    // "trigger in" is high from here on.
    static constexpr float TriggerLevel = TriggerEdge::Level;
    // The first sample in [From, To) of TriggerIn at which the trigger latch, as Triggered
    // holds it now, would move; To when none does. A null TriggerIn reads 0.0, as
    // unconnected. Between such samples the trigger input acts like a held 1.0 (latch
    // high) or 0.0 (low), so Advance can go over them.
    int NextLatchChange(const float *TriggerIn, int From, int To) const;

    // The player a stretch at a time, as a plug-in drives it between its events. Its clock
    // is a count of samples: Skip moves it without working out the float, which Clock holds
    // only as of the last step, restart or settling (State and Settle give the true one).
    // The samples from here that only move the clock, before the one on which the own clock
    // steps: under HostClock, or a step time the clock never reaches, as many as an int
    // holds; 0 for a clock, period or step time that is no ordinary number (from a patch),
    // which is played a sample at a time.
    int SamplesToStep() {
        if (!Counting()) Count();
        return static_cast<int>(Adds - Ahead - 1);
    }
    // n samples, at most SamplesToStep(), in which only the clock moves; the latch is left
    // as it is.
    void Skip(int n) {
        Ahead += n;
        if (Ahead >= SettleAt) Settle();
    }
    // Up to n samples in which no input moves the latch: the own clock's steps play, and it
    // stops after the step that changes OutFrequency or OutTrigger. Returns the samples gone
    // over, as Advance does, but leaves the clock counted.
    int StepOn(int n) {
        // (Most stretches hold no step: only the clock moves.)
        if (n <= SamplesToStep()) {
            Skip(n);
            return n;
        }
        return StepThrough(n);
    }
    // One sample as Run plays it, for a "note in" and a "trigger in" sample. Most are the
    // own clock's step with no rising edge: that is Step itself.
    void PlaySample(float NoteIn, float TriggerIn) {
        if (!(TriggerIn >= TriggerLevel && !Triggered) && Counting() && !Literal && Ahead + 1 >= Adds) {
            if (TriggerIn < TriggerLevel) Triggered = false;
            Step();
            return;
        }
        PlayAnySample(NoteIn, TriggerIn);
    }
    // A key restarts the pattern on the next sample played with TriggerIn high: Entry is
    // the incoming note, and the latch goes low.
    void Key(int Entry) {
        InNote = Entry;
        Triggered = false;
    }
    // Clock worked out from the count, which starts again from it.
    void Settle();
    // The clock Skip leaves after Skipped samples from a clock of Origin (Clock as it stands).
    static float ClockAfter(float Origin, float Period, int64_t Skipped);
    int64_t Skipped() const { return Ahead; }
    // The settings and player state, clock worked out; and taken whole, as a restore does.
    PlayerState State() const;
    void SetState(const PlayerState &s) {
        static_cast<PlayerState &>(*this) = s;
        Ahead = 0;
    }
    // The plug-ins' "speed" port: 0 a step every half second, 1 a step on every sample.
    void SetSpeed(float Speed) { SetStepTime(1.0f - (Speed < 0.0f ? 0.0f : Speed > 1.0f ? 1.0f : Speed)); }
    float GetSpeed() { return 1.0f - GetStepTime(); }

    // For a host clock: while HostClock is set, Run's own clock runs on but never steps
    // (a clock a patch left at infinity or NaN starts from 0); only trigger edges and
    // Step do. Step plays the next step now, touching neither inputs, outputs nor the
    // trigger latch; StepFromStart plays the pattern's first symbol, with Pointer as the
    // note pointer (its own when none is given). Hold plays n samples of a stopped host
    // clock: the note ends (its frequency too under NoteCut), no input is read, nothing
    // steps, and the latch is left high, so an input still high when the clock goes on is
    // no new edge; Hold() does that to the state, for the caller to Skip the samples.
    void Step();
    void StepFromStart(int Pointer = INT_MIN) {
        Position = -1;
        if (Pointer != INT_MIN) NotePointer = Pointer;
        Step();
    }
    void Hold(float *NoteOut, float *TriggerOut, int n);
    // A loop begins: the pattern from its first symbol at the next step, with Pointer as the
    // note pointer, and no note sounding.
    void StartOver(int Pointer) {
        Position = -1;
        NotePointer = Pointer;
        OutTrigger = 0.0f;
    }
    void Hold() {
        OutTrigger = 0.0f;
        if (NoteCut) OutFrequency = 0.0f;
        Triggered = true;
    }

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

protected:
    // Pattern i has a new string.
    virtual void ShowPattern(int) {}
    // The settings may have changed under the window's controls.
    virtual void ShowValues() {}

private:
    // Whether Adds was counted for the clock, step time and period as they stand.
    bool Counting() const {
        return Bits(Clock) == CountedFrom && Bits(StepTime) == CountedStep && Bits(SamplePeriod) == CountedPeriod &&
               HostClock == CountedHost;
    }
    void PlayAnySample(float NoteIn, float TriggerIn);
    int StepThrough(int n);
    // Adds counted anew; a clock under HostClock that a patch left at infinity or NaN
    // starts from 0 first.
    void Count();
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    // Samples skipped since Clock was worked out; settled long before an int could overflow.
    int64_t Ahead = 0;
    static constexpr int64_t SettleAt = int64_t(1) << 24;
    // The samples from Clock until the own clock steps (on the last of them), counted for
    // the clock, step time, period and host clock recorded; 1 where a sample at a time.
    int Adds = 1;
    bool Literal = true;  // the clock is no ordinary number: added up a sample at a time
    uint32_t CountedFrom = 0, CountedStep = 0, CountedPeriod = 0;
    bool CountedHost = false;
    friend struct Playhead;
    // The clock on its way up from 0 under one SamplePeriod, as Run learns it: the same
    // after every step while SamplePeriod and StepTime stay, so it is walked once, not per
    // step. Not part of the patch text.
    struct ClockMemory {
        static constexpr int Early = 256;
        float Period = 0.0f;       // the period all below were counted under
        float Clocks[Early] = {};  // the clock after k additions from 0, where the walk is slowest
        float Step = 0.0f;
        int Adds = 0;  // additions from 0 until the clock reaches Step; 0: not known yet
        float Reached = 0.0f;
        int Since = -1;   // additions from 0 to the end of the last call, -1: unknown
        float At = 0.0f;  // the clock there
        // Everything forgotten unless it was counted under period p (a host that
        // initialised the module again), and the early clocks learnt for it.
        void Learn(float p) {
            if (Period == p) return;
            *this = ClockMemory();
            Period = p;
            for (int k = 1; k < Early; ++k) Clocks[k] = Clocks[k - 1] + p;
        }
    };
    ClockMemory Memory;
    // Records Before when it was Taken whole; either way the redo side is gone.
    void Keep(PatternHistory::State &&Before, bool Taken) noexcept;
};
