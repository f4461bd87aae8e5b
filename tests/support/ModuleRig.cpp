#include "support/ModuleRig.h"

ModuleRig::ModuleRig(int BufferSize, int SampleRate, bool Connect) : NoteIn(BufferSize), TriggerIn(BufferSize) {
    Host.BufferSize = BufferSize;
    Host.Reserved1 = 0;
    Host.Reserved2 = 0;
    Host.SampleRate = SampleRate;
    Host.Reserved3 = 1;
    Host.Reserved4 = 100;
    Module.Initialise(&Host);
    if (Connect) {
        Module.SetInput(0, &NoteIn);
        Module.SetInput(1, &TriggerIn);
    }
}

void ModuleRig::SetNoteIn(float v) {
    for (int i = 0; i < NoteIn.GetLength(); ++i) NoteIn.Set(i, v);
}
