// The pattern sequencer module: four L-system patterns, a per-sample player that walks
// the selected one through the note table, the pattern commands and the patch text.
// Owns its patterns by value; the window (GUI, a gremmelGUI) belongs to the host.
// Everything here runs on the thread that calls Execute: the window's callbacks reach
// the module only inside the event-loop pass that ends each block.
#pragma once

#include <iosfwd>

#include "framework/TavrinPlugin.h"
#include "lsys/LSys.h"

class gremmel : public TavrinPlugin {
public:
    gremmel();
    ~gremmel() override;

    PluginInfo &Initialise(const HostInfo *h) override;
    void Execute() override;
    TavrinPluginGUI *CreateGUI() override;
    void StreamOut(std::ostream &s) override;
    void StreamIn(std::istream &s) override;

    void SetNoteCut(bool b) { NoteCut = b; }
    bool GetNoteCut() { return NoteCut; }
    void SetStepTime(float t) { StepTime = t * 0.5f; }
    float GetStepTime() { return StepTime * 2.0f; }
    void SetMutation(float m);
    float GetMutation();
    void SetCurrent(int n) { Current = n; }
    int GetCurrent() { return Current; }

    void Breed();
    void Clear();
    void Push();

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

private:
    // Shows pattern i's string in the window, when there is one.
    void RefreshDisplay(int i);
};
