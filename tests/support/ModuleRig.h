// A gremmel module initialised against a host of our own, with both inputs wired to
// buffers the test fills, so a test can play blocks and read both outputs sample by sample.
// The rig owns the host record, the module and the input buffers.
#pragma once

#include "audio/Sample.h"
#include "framework/TavrinPlugin.h"
#include "module/gremmel.h"

struct ModuleRig {
    // Output buffers are made BufferSize long; Host.BufferSize may be lowered afterwards
    // to play shorter blocks into them.
    explicit ModuleRig(int BufferSize = 64, int SampleRate = 44100, bool Connect = true);

    // Puts the signal value v on every sample of "note in".
    void SetNoteIn(float v);
    // Runs one block of Host.BufferSize samples.
    void Run() { Module.Execute(); }

    float NoteOut(int i) const { return (*Module.Outputs[0])[i]; }
    float TriggerOut(int i) const { return (*Module.Outputs[1])[i]; }

    HostInfo Host;
    gremmel Module;
    Sample NoteIn;
    Sample TriggerIn;
};
