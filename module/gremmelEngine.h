// Everything of the module that needs no window: the four patterns, the per-sample player,
// the pattern commands and the patch text. `gremmel` adds the window and the toolkit pass;
// the LV2 plug-ins drive this class alone, so their binary carries no toolkit.
// Owns its patterns and their history by value. The two hooks tell a window (if a
// subclass has one) what to show again; here they do nothing.
#pragma once

#include <iosfwd>

#include "framework/TavrinPlugin.h"
#include "lsys/LSys.h"
#include "module/PatternHistory.h"

class gremmelEngine : public TavrinPlugin {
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

    void SetNoteCut(bool b) { NoteCut = b; }
    bool GetNoteCut() { return NoteCut; }
    void SetStepTime(float t) { StepTime = t * 0.5f; }
    float GetStepTime() { return StepTime * 2.0f; }
    void SetMutation(float m);
    float GetMutation();
    void SetCurrent(int n) { Current = n; }
    int GetCurrent() { return Current; }

    // The pattern commands. Each keeps the state it replaces in History. Breed and Clear
    // draw from rand(), or from the owner's Random.
    void Breed(RandomSource &Random = RandomSource::Standard());
    void Clear(RandomSource &Random = RandomSource::Standard());
    void Push();
    // Back to the patterns and Generations before the last command, and forward again;
    // the player, Current, Mutation, speed and NoteCut stay as they are. False when there
    // is nothing to undo (redo). The history is not part of the patch text.
    bool Undo();
    bool Redo();

    float SamplePeriod;
    float StepTime;
    float Clock;
    int Position;
    bool NoteCut;
    int Current;
    int Generations;
    int Mutation;
    LSys Patterns[4];
    float OutFrequency;
    float OutTrigger;
    bool Triggered;
    int NotePointer;
    int InNote;
    PatternHistory History;
    // The clock's stretch from one step to the next, as Run last walked it: the same for
    // every step while SamplePeriod and StepTime stay. Not part of the patch text.
    struct StepStretch {
        float Period = 0.0f, Step = 0.0f;
        int Adds = 0;  // samples from a step until the clock reaches Step
        float Reached = 0.0f;
        int Since = -1;   // samples from the last step to the end of the last block, -1: unknown
        float At = 0.0f;  // the clock there
    };
    StepStretch FromZero;

protected:
    // Pattern i has a new string.
    virtual void ShowPattern(int) {}
    // The settings may have changed under the window's controls.
    virtual void ShowValues() {}

private:
    // Records Before when it was Taken whole; either way the redo side is gone.
    void Keep(PatternHistory::State &&Before, bool Taken) noexcept;
};
