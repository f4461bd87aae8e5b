#include "lv2/dsp/NoteOutput.h"

namespace {

constexpr uint8_t NoteOnStatus = 0x90, NoteOffStatus = 0x80, ControlStatus = 0xB0;
constexpr uint8_t AllNotesOffController = 123;
// As the MIDI export of the host tools, so both give the same bytes at the defaults.
constexpr uint8_t OffVelocity = 64;

}  // namespace

NoteOutput::NoteOutput(LV2_URID_Map *Map, LV2_URID Midi, const KeyShift &s) : MidiEvent(Midi), Shift(s), Writer(Map) {
    Detector.KeepSilent = false;
}

void NoteOutput::Scan(uint32_t At, float Frequency, float Trigger) {
    Shown = true;
    ShownFrequency = Frequency;
    ShownTrigger = Trigger;
    const float Note = Code(Frequency);
    Detector.Position = BlockStart + At;
    Detector.Scan(&Note, &ShownTrigger, 1, [this](const NoteChange &c) { Report(c); });
}

void NoteOutput::Report(const NoteChange &c) {
    if (c.On) {
        OnChannel = Channel;
        Midi(c.Sample - BlockStart, NoteOnStatus | OnChannel, static_cast<uint8_t>(c.Note), Velocity);
        NotesSent = true;
        // 1 V per octave, 0 V at middle C (MIDI 60).
        LastPitch = static_cast<float>(c.Note - 60) / 12.0f;
    } else {
        Midi(c.Sample - BlockStart, NoteOffStatus | OnChannel, static_cast<uint8_t>(c.Note), OffVelocity);
    }
}

void NoteOutput::Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2) {
    LV2_Atom_Forge *f = Writer.Open();
    if (!f) return;
    const uint8_t Message[3] = {Status, Data1, Data2};
    // A full buffer drops the event: the host sized it, and run() cannot wait for room.
    // The room is checked first, so no event is left half written.
    if (f->size - f->offset < sizeof(LV2_Atom_Event) + lv2_atom_pad_size(sizeof Message)) return;
    if (!lv2_atom_forge_frame_time(f, Frame)) return;
    if (!lv2_atom_forge_atom(f, sizeof Message, MidiEvent)) return;
    lv2_atom_forge_write(f, Message, sizeof Message);
}

void NoteOutput::AllNotesOff() {
    EndPending = false;
    if (NotesSent) {
        if (Detector.Sounding && Detector.Note != NoteDetector::None)
            Midi(0, NoteOffStatus | OnChannel, static_cast<uint8_t>(Detector.Note), OffVelocity);
        Midi(0, ControlStatus | OnChannel, AllNotesOffController, 0);
        NotesSent = false;
    }
    Detector.Reset();
    Shown = false;
}
