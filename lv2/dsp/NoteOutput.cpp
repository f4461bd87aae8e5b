#include "lv2/dsp/NoteOutput.h"

#include <algorithm>

#include "instrument/Meter.h"
#include "instrument/NoteAges.h"
#include "module/SignalFill.h"

namespace {

constexpr uint8_t NoteOnStatus = 0x90, NoteOffStatus = 0x80, ControlStatus = 0xB0;
constexpr uint8_t AllNotesOffController = 123;
// As the MIDI export of the host tools, so both give the same bytes at the defaults.
constexpr uint8_t OffVelocity = 64;

}  // namespace

NoteOutput::NoteOutput(LV2_URID_Map *Map, LV2_URID Midi, const KeyShift &s, PatternExchange &e, const StepSource &p,
                       bool IsCv)
    : MidiEvent(Midi), Shift(s), Exchange(e), Steps(p), Cv(IsCv), Writer(Map) {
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

void NoteOutput::End() {
    const uint32_t Count = BlockCount;
    if (Ending == NoteEnd::AtGate && Count > 0) EndAtGate(BlockStart + Count - 1);
    if (Lowered && Cv) LowerTrigger(BlockStart + Count);
    Detector.Position = BlockStart + Count;
    Writer.End();
}

void NoteOutput::EndAtGate(long long Frame) {
    if (Ending != NoteEnd::AtGate || GateOff > Frame) return;
    Midi(GateOff - BlockStart, NoteOffStatus | OnChannel, GateNote, OffVelocity);
    Ending = NoteEnd::Sent;
    Lowered = Cv;
    LowFrom = GateOff;
}

void NoteOutput::LowerTrigger(long long To) {
    // Written over the block's outputs up to To, whose inputs have all been read.
    const long long From = std::max(LowFrom, BlockStart), End = std::min(To, BlockStart + BlockCount);
    if (TriggerOut && From < End)
        SignalFill::Fill(TriggerOut + (From - BlockStart), static_cast<uint32_t>(End - From), 0.0f);
    LowFrom = std::max(LowFrom, To);
}

void NoteOutput::Report(const NoteChange &c) {
    // A gated note's end due by now goes out first, so the events stay in order; on the CV
    // plug-in "trigger out" stays low from there to the note's own end.
    EndAtGate(c.Sample);
    if (Lowered) {
        LowerTrigger(c.Sample);
        Lowered = false;
    }
    if (c.On) {
        // The note's symbol is the one just played: its age and place decide whether it
        // sounds and how loud.
        const gremmelEngine &Live = Exchange.Live;
        const SymbolAges &Ages = Exchange.Ages(Live.Current);
        const uint8_t Age = Ages.At(Live.Position);
        const NoteAges &Notes = Ages.Notes();
        if (!Notes.Keeps(Age, NoteAges::Rank(Exchange.Seed(), Live.Position, 0), Density)) {
            Ending = NoteEnd::Sent;
            Lowered = Cv;
            LowFrom = c.Sample;
        } else {
            OnChannel = Channel;
            const int v =
                Notes.Velocity(Velocity, Age, Accent, Spread, NoteAges::Rank(Exchange.Seed(), Live.Position, 1));
            // Only with room for its note-off after it: a full buffer drops a note whole, so
            // none is left sounding, to be started again while it sounds.
            const bool OnSent = Midi(c.Sample - BlockStart, NoteOnStatus | OnChannel, static_cast<uint8_t>(c.Note),
                                     static_cast<uint8_t>(v), 2);
            NotesSent = NotesSent || OnSent;
            const int64_t Length = Meter::GateSamples(Gate, Steps.StepSamples(Live.StepTime));
            Ending = !OnSent ? NoteEnd::Sent : Length > 0 ? NoteEnd::AtGate : NoteEnd::Own;
            GateOff = c.Sample + Length;
            GateNote = static_cast<uint8_t>(c.Note);
        }
        // 1 V per octave, 0 V at middle C (MIDI 60).
        LastPitch = static_cast<float>(c.Note - 60) / 12.0f;
    } else {
        // Its own end comes first, unless the gate or density had it already, or its
        // note-on found no room.
        if (Ending != NoteEnd::Sent)
            Midi(c.Sample - BlockStart, NoteOffStatus | OnChannel, static_cast<uint8_t>(c.Note), OffVelocity);
        Ending = NoteEnd::Own;
    }
}

bool NoteOutput::Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2, uint32_t Events) {
    LV2_Atom_Forge *f = Writer.Open();
    if (!f) return false;
    const uint8_t Message[3] = {Status, Data1, Data2};
    // A full buffer drops the event: the host sized it, and run() cannot wait for room.
    // The room is checked first, so no event is left half written.
    if (f->size - f->offset < Events * (sizeof(LV2_Atom_Event) + lv2_atom_pad_size(sizeof Message))) return false;
    if (!lv2_atom_forge_frame_time(f, Frame)) return false;
    if (!lv2_atom_forge_atom(f, sizeof Message, MidiEvent)) return false;
    return lv2_atom_forge_write(f, Message, sizeof Message) != 0;
}

void NoteOutput::AllNotesOff() {
    EndPending = false;
    if (NotesSent) {
        if (Detector.Sounding && Detector.Note != NoteDetector::None && Ending != NoteEnd::Sent)
            Midi(0, NoteOffStatus | OnChannel, static_cast<uint8_t>(Detector.Note), OffVelocity);
        Midi(0, ControlStatus | OnChannel, AllNotesOffController, 0);
        NotesSent = false;
    }
    Detector.Reset();
    Ending = NoteEnd::Own;
    Lowered = false;
    Shown = false;
}
