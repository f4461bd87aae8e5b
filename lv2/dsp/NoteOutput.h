// The notes the player plays, as the host hears them: the note detector finds note-ons and
// offs in the outputs as they change, and they go out on "midi_out" at their frames, each
// kept or dropped by density and given its velocity by its symbol's age, accent and spread,
// and ended by the gate; the pitch of the last note played, in volts per octave, is what
// the CV plug-in's "pitch_out" holds, and its "trigger out" is held low for a note the gate
// ended or density dropped. The player's
// outputs are shown to it at the first sample they hold; only a change is scanned. Owns
// the detector and the writer; the buffers are the host's. Audio thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include <lv2/atom/atom.h>

#include "framework/TavrinPlugin.h"
#include "host/NoteDetector.h"
#include "instrument/KeyShift.h"
#include "lv2/dsp/PatternExchange.h"
#include "lv2/dsp/SequenceWriter.h"
#include "lv2/dsp/StepSource.h"

class NoteOutput {
public:
    // Shift is the keys' move, which every note goes out with; Exchange holds the patterns'
    // ages and the player, Steps the pace the gate counts in. Cv: the CV plug-in's.
    NoteOutput(LV2_URID_Map *Map, LV2_URID MidiEvent, const KeyShift &Shift, PatternExchange &Exchange,
               const StepSource &Steps, bool Cv);

    // The block's start, with the ports as connected (or null).
    void Begin(LV2_Atom_Sequence *MidiOut, float *Trigger, uint32_t Count) {
        Writer.Begin(MidiOut);
        TriggerOut = Trigger;
        BlockStart = Detector.Position;
        BlockCount = Count;
    }
    // The player's outputs hold these values from sample At of this block on.
    void Show(uint32_t At, float Frequency, float Trigger) {
        if (!Shown || Bits(Frequency) != Bits(ShownFrequency) || Bits(Trigger) != Bits(ShownTrigger))
            Scan(At, Frequency, Trigger);
    }
    // "note out"'s code for a frequency the player gives, moved by the last key.
    float Code(float Hz) const { return TavrinPlugin::EncodePitch(Shift.Move(Hz)); }
    // The trigger last shown, for the CV plug-in's signals.
    float Trigger() const { return ShownTrigger; }
    // The last note played in volts per octave from middle C; 0 before the first.
    float Pitch() const { return LastPitch; }
    // The sounding note ends at the start of the next block (nothing can be sent now).
    void EndNotes() { EndPending = true; }
    // At the block's start: the sounding note and every other ended if asked for, and the
    // detector starts afresh.
    void EndNotesNow() {
        if (EndPending) AllNotesOff();
    }
    // The block's samples are done: a gated end due in it goes out.
    void End();
    // Density, accent, spread and gate as read.
    void SetExpression(int d, int a, int s, int g) {
        Density = d;
        Accent = a;
        Spread = s;
        Gate = g;
    }
    void SetChannel(int c) { Channel = static_cast<uint8_t>(c); }
    void SetVelocity(int v) { Velocity = static_cast<uint8_t>(v); }

private:
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    void Scan(uint32_t At, float Frequency, float Trigger);
    void Report(const NoteChange &c);
    // One message on "midi_out" when the buffer has room for Events of its size; false when
    // it was dropped.
    bool Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2, uint32_t Events = 1);
    void AllNotesOff();
    // A gated note's end, when it falls at or before Frame (counted as the detector counts).
    void EndAtGate(long long Frame);
    // "trigger out" low from LowFrom up to frame To of this block: a note the gate ended or
    // density dropped.
    void LowerTrigger(long long To);

    const LV2_URID MidiEvent;
    const KeyShift &Shift;
    PatternExchange &Exchange;
    const StepSource &Steps;
    const bool Cv;
    NoteDetector Detector;
    SequenceWriter Writer;
    uint8_t Channel = 0, Velocity = 100;  // counted from 0
    uint8_t OnChannel = 0;                // the channel of the last note-on, for its note-off
    bool NotesSent = false;               // a note-on went out since the last all-notes-off
    bool EndPending = false;
    long long BlockStart = 0;  // the detector's position at the first sample of this block
    // The outputs the detector saw last; Shown false: it saw none since it was reset.
    bool Shown = false;
    float ShownFrequency = 0.0f, ShownTrigger = 0.0f;
    float LastPitch = 0.0f;
    float *TriggerOut = nullptr;
    uint32_t BlockCount = 0;  // the samples of this block
    // Density, accent, spread and gate as last read.
    int Density = 100, Accent = 0, Spread = 0, Gate = 0;
    // How the note the detector holds ends on MIDI out: at its own end, at the gate's frame
    // GateOff, or not at all (its note-off went out at the gate, or density dropped it).
    enum class NoteEnd : uint8_t { Own, AtGate, Sent };
    NoteEnd Ending = NoteEnd::Own;
    long long GateOff = 0;
    uint8_t GateNote = 0;
    // "trigger out" is held low from LowFrom until the note's own end.
    bool Lowered = false;
    long long LowFrom = 0;
};
