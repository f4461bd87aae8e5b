#include "lv2/dsp/gremmelLV2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>

#include "instrument/HostNumber.h"
#include "instrument/Meter.h"
#include "lv2/shared/AtomReader.h"
#include "module/NoteTable.h"

#include <lv2/midi/midi.h>

namespace {

// The most "generations" and "refused" show, their maxima in the port table: past them a
// host's meter would leave its range (the window shows the true counts).
constexpr float MostGenerationsShown = gremmelPorts::Find("generations").Maximum,
                MostRefusedShown = gremmelPorts::Find("refused").Maximum;

// A later control input's place in the row run() reads them in.
constexpr uint32_t LaterInput(std::string_view Symbol) {
    for (uint32_t k = 0; k < gremmelPorts::LaterInputs; ++k)
        if (gremmelPorts::LaterInputPorts(false)[k] == gremmelPorts::Index(Symbol, false)) return k;
    throw "no such later control input";
}
constexpr uint32_t KeysInput = LaterInput("keys"), LoopInput = LaterInput("loop"), DensityInput = LaterInput("density"),
                   AccentInput = LaterInput("accent"), SpreadInput = LaterInput("spread"),
                   GateInput = LaterInput("gate"), SwingInput = LaterInput("swing");

// The scale a fresh instance's patterns are drawn to play at: the ports' defaults.
Scale DefaultKeys() {
    using namespace gremmelPorts;
    const auto &Defaults = LaterDefaults;
    Scale k;
    k.Set(static_cast<int>(Defaults[ScaleType]), static_cast<int>(Defaults[Root]), static_cast<int>(Defaults[Low]),
          static_cast<int>(Defaults[High]));
    return k;
}

// A time:Position as the plain numbers the sync reads; a property cut by the object's end
// counts as not sent.
TransportSync::Time ReadTime(const LV2_Atom_Object *o, const AtomReader &r) {
    const gremmelURIs &u = r.URIs;
    const LV2_Atom *Frame, *Speed, *Bar, *BarBeat, *Beat, *BeatUnit, *BeatsPerBar, *Bpm;
    AtomReader::Get(o, {{u.TimeFrame, &Frame},
                        {u.TimeSpeed, &Speed},
                        {u.TimeBar, &Bar},
                        {u.TimeBarBeat, &BarBeat},
                        {u.TimeBeat, &Beat},
                        {u.TimeBeatUnit, &BeatUnit},
                        {u.TimeBeatsPerBar, &BeatsPerBar},
                        {u.TimeBeatsPerMinute, &Bpm}});
    return {r.Number(Frame), r.Number(Speed),    r.Number(Bar),         r.Number(BarBeat),
            r.Number(Beat),  r.Number(BeatUnit), r.Number(BeatsPerBar), r.Number(Bpm)};
}

// An event's frame, within the part of the block not yet played.
uint32_t FrameOf(const LV2_Atom_Event *e, uint32_t At, uint32_t Count) {
    return static_cast<uint32_t>(std::clamp<int64_t>(e->time.frames, At, Count));
}

}  // namespace

gremmelLV2::gremmelLV2(bool IsCv, double SampleRate, const LV2_URID_Map *Map, const LV2_Worker_Schedule *Sched,
                       const Xoshiro256 &Random, const LV2_Log_Log *Log)
    : Cv(IsCv), Exchange(Sched, Random, DefaultKeys(), Log, Map), Live(Exchange.Live), Controls(IsCv),
      Steps(SampleRate), Notes(const_cast<LV2_URID_Map *>(Map), Map->map(Map->handle, LV2_MIDI__MidiEvent),
                               Midi.Shift(), Exchange, Steps, IsCv),
      Ui(const_cast<LV2_URID_Map *>(Map), URIs) {
    URIs.Map(Map);
    // The engine's own ports stay unused (run() hands it the host's buffers), so they are
    // made one sample long; only the sample period matters.
    Host.BufferSize = 1;
    Host.SampleRate = HostNumber::Bounded<int>(SampleRate, 1, std::numeric_limits<int>::max(), 48000);
    Host.Reserved1 = Host.Reserved2 = Host.Reserved3 = Host.Reserved4 = 0;
    Live.Initialise(&Host);
    Live.SamplePeriod = static_cast<float>(1.0 / SampleRate);
}

void gremmelLV2::Connect(uint32_t Port, void *Data) {
    if (Port >= (Cv ? gremmelPorts::CvCount : gremmelPorts::MidiCount)) return;
    Ports[Port] = Data;
    if (Cv) Signals.Connect(Port, Data);
    Controls.Connect(Port, Data);
}

void gremmelLV2::Deactivate() {
    // Nothing can be sent now: the next run() ends the note that was sounding.
    Notes.EndNotes();
    Midi.LetGo();
}

void gremmelLV2::TakeControls() {
    using namespace gremmelPorts;
    Controls.Changes([this](uint32_t Port, float v, float Before) { Act(Port, v, Before); });
    Steps.SetSync(Controls.Read(Sync), Controls.Read(Division));
    Keys.Set(Controls.Whole(ScaleType, 0, Scale::Kinds - 1), Controls.Whole(Root, 0, 11), Controls.Whole(Low, 0, 127),
             Controls.Whole(High, 0, 127));
    Exchange.SetKeys(Keys);
    // Chromatic on C over every note is the module itself, its own note-in lookup included.
    if (Keys.Type == Scale::Chromatic && Keys.Root == 0 && Keys.Low == 0 && Keys.High == 127)
        Live.Notes = gremmelEngine::NoteMap();
    else
        Live.Notes = gremmelEngine::NoteMap{Keys.Frequencies, Keys.Entries};
    Notes.SetChannel(Controls.Whole(gremmelPorts::Channel, 1, 16) - 1);
    Notes.SetVelocity(Controls.Whole(Velocity, 1, 127));
    Midi.Shift().SetMode(Controls.Whole(KeysInput, KeyShift::Restart, KeyShift::Modes - 1));
    Steps.SetPace(Controls.Whole(PaceMode, PaceTempo, PaceSpeed) == PaceTempo, Controls.Later(Tempo));
    Steps.SetMeter(Meter::LoopBars(Controls.Whole(LoopInput, 0, Meter::LoopChoices - 1)),
                   Controls.Whole(SwingInput, Meter::StraightSwing, Meter::MostSwing));
    Notes.SetExpression(Controls.Whole(DensityInput, 0, 100), Controls.Whole(AccentInput, 0, 127),
                        Controls.Whole(SpreadInput, 0, 40), Controls.Whole(GateInput, 0, 100));
    Live.HostClock = Steps.Grid();
    // Not part of the state; an unconnected port leaves the channel as it was.
    Midi.SetChannel(HostNumber::Bounded<int>(Controls.Raw(MidiInChannel), 0, 16, Midi.Channel()));
}

void gremmelLV2::Act(uint32_t Port, float v, float Before) {
    using namespace gremmelPorts;
    switch (Port) {
    case Pattern:
        Live.Current = HostNumber::Bounded<int>(v, 0, 3, Live.Current);
        Ui.StatusChanged();
        break;
    case Speed:
        Live.SetSpeed(v);
        Ui.StatusChanged();
        break;
    case Mutation:
        Live.Mutation = HostNumber::Bounded<int>(v, 0, 100, Live.Mutation);
        Ui.StatusChanged();
        break;
    case NoteCut:
        Live.NoteCut = v > 0.5f;
        Ui.StatusChanged();
        break;
    default:
        for (int k = 0; k < PatternCommands::Count; ++k)
            if (Port == CommandPorts[k] && ControlRow::Rising(v, Before)) Exchange.Ask(PatternCommands::Table[k].Which);
        break;
    }
}

void gremmelLV2::Event(const LV2_Atom_Event *e, uint32_t Frame) {
    // e lies whole inside midi_in; its body's own parts are checked as they are read.
    const AtomReader Read(URIs);
    if (e->body.type == URIs.MidiEvent && e->body.size >= 1) {
        const MidiInput::Heard h = Midi.Take(reinterpret_cast<const uint8_t *>(e + 1), e->body.size);
        if (h.What == MidiInput::Heard::Select) {
            Live.Current = h.Value;
            Ui.StatusChanged();
        } else if (h.What == MidiInput::Heard::Command) {
            Exchange.Ask(static_cast<PatternExchange::Command>(h.Value));
        } else if (h.What == MidiInput::Heard::Key) {
            // The key's note becomes the incoming note: the entry of the scale's nearest degree.
            Live.Key(Keys.Entry(h.Value));
        }
    } else if (const LV2_Atom_Object *o = Read.Object(&e->body)) {
        if (o->body.otype == URIs.RequestType) Ui.Request();
        if (o->body.otype == URIs.TimePosition) Steps.Take(Frame, ReadTime(o, Read));
    }
}

void gremmelLV2::Run(uint32_t SampleCount) {
    using namespace gremmelPorts;
    Notes.Begin(static_cast<LV2_Atom_Sequence *>(Ports[MidiOut]),
                Cv ? static_cast<float *>(Ports[TriggerOut]) : nullptr, SampleCount);
    Ui.Begin(static_cast<LV2_Atom_Sequence *>(Ports[Notify]));
    // Block boundary: patterns that wait (a command's result, restored ones) come in first,
    // then the controls, then the commands they asked for.
    if (Exchange.Boundary()) {
        Controls.Adopt();
        Notes.EndNotes();
    }
    Notes.EndNotesNow();
    if (Controls.Read()) TakeControls();
    Exchange.Start();

    // From event to event. At each frame: the events there act, then a grid's step, then
    // the sample plays. A sample on which the trigger latch moves (a key's restart, "trigger
    // in") is played alone; up to the next frame that matters (the next event, grid step,
    // latch move, or the engine's own step that changes an output) the outputs hold still,
    // and the engine skips its clock from step to step.
    const auto *In = static_cast<const LV2_Atom_Sequence *>(Ports[MidiIn]);
    // (Most blocks bring no event: a sequence that is only its header is not walked.)
    const LV2_Atom_Event *e =
        In && In->atom.size > sizeof(LV2_Atom_Sequence_Body) ? AtomReader::FirstEvent(In) : nullptr;
    uint32_t At = 0;
    for (;;) {
        for (; e && FrameOf(e, At, SampleCount) == At; e = AtomReader::NextEvent(In, e)) Event(e, At);
        if (At == SampleCount) break;
        const uint32_t Until = e ? FrameOf(e, At, SampleCount) : SampleCount;
        uint32_t Grid = Steps.NextStep(At, Until);
        if (Grid == At && !(Midi.RestartPending() && Steps.KeysLead())) {
            Steps.Step(Live, [&] {
                // A loop begins from the state the first one started in: the sounding note ends
                // here, so a first note on it starts again as it did then.
                Live.StartOver(PatternExchange::RootEntry);
                Notes.Show(At, Live.OutFrequency, Live.OutTrigger);
            });
            Grid = Steps.NextStep(At, Until);
        }
        const bool Holding = Steps.Holding();
        if (Holding) {
            // No input reaches a synced player standing still: a key only sets the note.
            Midi.Restarted();
            Live.Hold();
        }
        Notes.Show(At, Live.OutFrequency, Live.OutTrigger);
        // The stretch from here in which no input acts: up to the next grid step or event,
        // and unless holding, up to the trigger latch's next move. A key held keeps the
        // trigger high, as a steady 1.0 on "trigger in".
        const bool Pending = Midi.RestartPending();
        const bool KeyDown = Pending || Midi.Held();
        uint32_t Next = Grid;
        if (!Holding) Next = KeyDown ? (Live.Triggered ? Next : At) : Signals.NextLatchChange(At, Next, Live.Triggered);
        if (Next == At) {
            // The latch moves on this sample. Inputs first, since a host may hand an input
            // and an output one buffer; a key's restart takes the key's note, not "note in".
            const float NoteIn = Pending ? -1.0f : Signals.NoteIn(At);
            const float TriggerIn = KeyDown ? 1.0f : Signals.TriggerIn(At);
            const bool Rises = !KeyDown && !Live.Triggered && TriggerIn >= gremmelEngine::TriggerLevel;
            // Where "trigger in" rises, the note on "note in" is a key, as one on MIDI in is.
            if (Rises && Midi.Shift().Transposes()) {
                const double Hz = TavrinPlugin::DecodePitch(NoteIn);
                if (Hz > 0.0 && Hz <= NoteTable[127]) Midi.Shift().Key(KeyShift::Nearest(static_cast<float>(Hz)));
            }
            Signals.Write(At, Notes.Code(Live.OutFrequency), Notes.Trigger(), Notes.Pitch());
            Live.PlaySample(NoteIn, TriggerIn);
            Midi.Restarted();
            if (Pending || Rises) Steps.Restarted(At);
            ++At;
            continue;
        }
        // The engine's own steps play on, up to the one that changes an output, which shows
        // from the sample after it; holding, only its clock moves. (The engine counts in
        // int: a longer stretch goes in pieces.)
        const float Note = Notes.Code(Live.OutFrequency);
        Next = static_cast<uint32_t>(std::min<uint64_t>(Next, uint64_t(At) + INT_MAX));
        if (Holding)
            Live.Skip(static_cast<int>(Next - At));
        else
            Next = At + static_cast<uint32_t>(Live.StepOn(static_cast<int>(Next - At)));
        Signals.Fill(At, Next, Note, Notes.Trigger(), Notes.Pitch());
        At = Next;
    }
    Notes.End();
    Steps.EndBlock(SampleCount);

    if (Exchange.NewPatterns()) Ui.Everything();
    if (Exchange.NewRefusal()) Ui.StatusChanged();
    Ui.Plays(Exchange.Plays());
    Ui.Position(Live.Position);
    // (A pattern's length and the count are far below 2^63: converted as signed, which is
    // one instruction.)
    if (float *g = static_cast<float *>(Ports[Generations]))
        *g = std::min(static_cast<float>(Live.Generations), MostGenerationsShown);
    if (float *l = static_cast<float *>(Ports[Length]))
        *l = static_cast<float>(static_cast<int64_t>(Live.Patterns[Live.Current].CurrentString.size()));
    if (float *r = static_cast<float *>(Ports[Extra(Refused, Cv)]))
        *r = std::min(static_cast<float>(static_cast<int64_t>(Exchange.Refused())), MostRefusedShown);
    if (float *p = static_cast<float *>(Ports[Plays(Cv)])) *p = Exchange.Plays() >> Live.Current & 1u ? 1.0f : 0.0f;
    Ui.End(Exchange);
    Exchange.Publish();
}
