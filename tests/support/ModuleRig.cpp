/*
 * Initialises the module against the rig's own host record, then wires both input buffers, unless
 * Connect is false, which leaves them unattached.
 */
#include "support/ModuleRig.h"

#include "support/TestHost.h"

ModuleRig::ModuleRig(int BufferSize, int SampleRate, bool Connect)
    : Host(TestHost(BufferSize, SampleRate)), NoteIn(BufferSize), TriggerIn(BufferSize) {
    Module.Initialise(&Host);
    if (Connect) {
        Module.SetInput(0, &NoteIn);
        Module.SetInput(1, &TriggerIn);
    }
}

void ModuleRig::SetNoteIn(float v) {
    for (int i = 0; i < NoteIn.GetLength(); ++i) NoteIn.Set(i, v);
}
