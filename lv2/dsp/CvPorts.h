// The CV plug-in's signal ports, "note in", "trigger in", "note out", "trigger out" and
// "pitch_out", as run()'s loop reads and writes them: one sample where something acts, a
// stretch held still between, the three outputs in one pass. The MIDI plug-in has none of them: every port reads as
// unconnected and writes nothing. The buffers belong to the host, which may hand an input and an output one buffer:
// inputs are read before the outputs at the same samples are written.
#pragma once

#include <cstdint>

#include "module/SignalFill.h"
#include "module/TriggerEdge.h"

class CvPorts {
public:
    // Port is one of the four or any other port, which is not kept.
    void Connect(uint32_t Port, void *Data);

    // A "note in" sample; -1.0 (0 Hz, no note) unconnected.
    float NoteIn(uint32_t i) const { return NoteInPort ? NoteInPort[i] : -1.0f; }
    // A "trigger in" sample; 0.0 unconnected.
    float TriggerIn(uint32_t i) const { return TriggerInPort ? TriggerInPort[i] : 0.0f; }
    // The first sample in [From, To) at which "trigger in" moves a latch that is High (or
    // low); To when none does. Unconnected it reads 0.0, which lowers a high latch at once.
    uint32_t NextLatchChange(uint32_t From, uint32_t To, bool High) const {
        if (From >= To) return To;
        if (!TriggerInPort) return High ? From : To;
        return static_cast<uint32_t>(
            TriggerEdge::Find(TriggerInPort, static_cast<int>(From), static_cast<int>(To), High));
    }
    // The outputs at sample i, and held over [From, To).
    void Write(uint32_t i, float Note, float Trigger, float Pitch) const {
        if (NoteOutPort) NoteOutPort[i] = Note;
        if (TriggerOutPort) TriggerOutPort[i] = Trigger;
        if (PitchOutPort) PitchOutPort[i] = Pitch;
    }
    void Fill(uint32_t From, uint32_t To, float Note, float Trigger, float Pitch) const {
        if (All)
            return SignalFill::Fill(NoteOutPort + From, Note, TriggerOutPort + From, Trigger, PitchOutPort + From,
                                    Pitch, To - From);
        if (NoteOutPort) SignalFill::Fill(NoteOutPort + From, To - From, Note);
        if (TriggerOutPort) SignalFill::Fill(TriggerOutPort + From, To - From, Trigger);
        if (PitchOutPort) SignalFill::Fill(PitchOutPort + From, To - From, Pitch);
    }

private:
    const float *NoteInPort = nullptr, *TriggerInPort = nullptr;
    float *NoteOutPort = nullptr, *TriggerOutPort = nullptr, *PitchOutPort = nullptr;
    bool All = false;  // the three outputs connected
};
