#include "lv2/dsp/gremmelLV2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <lv2/atom/util.h>

#include "instrument/HostNumber.h"
#include "instrument/Meter.h"
#include "instrument/NoteAges.h"
#include "lv2/shared/AtomReader.h"
#include "module/SignalFill.h"

namespace {

constexpr uint8_t NoteOnStatus = 0x90, NoteOffStatus = 0x80, ControlStatus = 0xB0;
constexpr uint8_t AllSoundOff = 120, AllNotesOffController = 123;
// As the MIDI export of the host tools, so both give the same bytes at the defaults.
constexpr uint8_t OffVelocity = 64;
// The most "generations" and "refused" show, their maxima in the port table: past them a
// host's meter would leave its range (the window shows the true counts).
constexpr float MostGenerationsShown = gremmelPorts::Find("generations").Maximum,
                MostRefusedShown = gremmelPorts::Find("refused").Maximum;

// The later ports' defaults, as the Turtle gives them, for a port the host left unconnected.
constexpr const auto &Defaults = gremmelPorts::LaterDefaults;

// A later control input's place in the row run() reads them in.
constexpr uint32_t LaterInput(std::string_view Symbol) {
    for (uint32_t k = 0; k < gremmelPorts::LaterInputs; ++k)
        if (gremmelPorts::LaterInputPorts(false)[k] == gremmelPorts::Index(Symbol, false)) return k;
    throw "no such later control input";
}
constexpr uint32_t KeysInput = LaterInput("keys"), LoopPort = LaterInput("loop"), DensityPort = LaterInput("density"),
                   AccentPort = LaterInput("accent"), SpreadPort = LaterInput("spread"), GatePort = LaterInput("gate"),
                   SwingPort = LaterInput("swing");

// The scale a fresh instance's patterns are drawn to play at: the ports' defaults.
Scale DefaultKeys() {
    using namespace gremmelPorts;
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

// The player's calls take counts of int: a longer stretch goes in pieces.
int Span(uint32_t n) { return n > uint32_t(INT_MAX) ? INT_MAX : static_cast<int>(n); }

}  // namespace

gremmelLV2::gremmelLV2(bool IsCv, double SampleRate, const LV2_URID_Map *Map, const LV2_Worker_Schedule *Sched,
                       const Xoshiro256 &Random, const LV2_Log_Log *Log)
    : Cv(IsCv), Exchange(Sched, Random, DefaultKeys(), Log, Map), Live(Exchange.Live), Rate(SampleRate),
      MidiWriter(const_cast<LV2_URID_Map *>(Map)), NotifyWriter(const_cast<LV2_URID_Map *>(Map)) {
    URIs.Map(Map);
    for (const float *&c : Control) c = &Unconnected;
    // The engine's own ports stay unused (run() hands it the host's buffers), so they are
    // made one sample long; only the sample period matters.
    Host.BufferSize = 1;
    Host.SampleRate = HostNumber::Bounded<int>(SampleRate, 1, std::numeric_limits<int>::max(), 48000);
    Host.Reserved1 = Host.Reserved2 = Host.Reserved3 = Host.Reserved4 = 0;
    Live.Initialise(&Host);
    Live.SamplePeriod = static_cast<float>(1.0 / SampleRate);
    Transport.SetSampleRate(SampleRate);
    Detector.KeepSilent = false;
}

void gremmelLV2::Connect(uint32_t Port, void *Data) {
    if (Port >= (Cv ? gremmelPorts::CvCount : gremmelPorts::MidiCount)) return;
    Ports[Port] = Data;
    if (Cv) {
        using namespace gremmelPorts;
        const void *Outputs[] = {Ports[NoteOut], Ports[TriggerOut], Ports[PitchOut]};
        auto Apart = [&](const void *In) { return In != Outputs[0] && In != Outputs[1] && In != Outputs[2]; };
        SignalsApart = Ports[TriggerIn] && Outputs[0] && Outputs[1] && Outputs[2] && Apart(Ports[TriggerIn]) &&
                       Apart(Ports[NoteIn]);
    }
    for (int k = 0; k < Watched; ++k)
        if (WatchedPort(k) == Port) Control[k] = Data ? static_cast<const float *>(Data) : &Unconnected;
}

void gremmelLV2::Deactivate() {
    // Nothing can be sent now: the next run() ends the note that was sounding.
    AllNotesOffPending = true;
    // The host need not send the note-offs of keys held now.
    Held.Clear();
}

void gremmelLV2::MarkAll() {
    StatusDirty = true;
    // The pattern texts are large: they go out only once a UI has asked for them.
    if (UiListening) PatternsDirty = 0xF;
}

void gremmelLV2::TakeControls() {
    float Value[Watched];
    for (int k = 0; k < Watched; ++k) {
        Value[k] = *Control[k];
        Read[k] = Bits(Value[k]);
    }
    for (int k = 0; k < Controls; ++k) {
        const uint32_t p = ControlPorts[k];
        const float v = Value[k];
        if (p == gremmelPorts::Sync || p == gremmelPorts::Division || std::isnan(v)) continue;
        if (!AdoptPorts && (!Applied || v != Seen[k])) Act(p, v, Seen[k]);
        Seen[k] = v;
    }
    ReadSync(Value[Slot(gremmelPorts::Sync)], Value[Slot(gremmelPorts::Division)]);
    ReadInstrument(Value + Controls);
    Applied = true;
    AdoptPorts = false;
}

void gremmelLV2::Act(uint32_t Port, float v, float Before) {
    using namespace gremmelPorts;
    const bool Rising = v > 0.5f && !(Before > 0.5f);
    switch (Port) {
    case Pattern:
        Live.Current = HostNumber::Bounded<int>(v, 0, 3, Live.Current);
        StatusDirty = true;
        break;
    case Speed:
        Live.SetStepTime(1.0f - std::clamp(v, 0.0f, 1.0f));
        StatusDirty = true;
        break;
    case Mutation:
        Live.Mutation = HostNumber::Bounded<int>(v, 0, 100, Live.Mutation);
        StatusDirty = true;
        break;
    case NoteCut:
        Live.NoteCut = v > 0.5f;
        StatusDirty = true;
        break;
    default:
        for (int k = 0; k < PatternCommands::Count; ++k)
            if (Port == CommandPorts[k] && Rising) Exchange.Ask(PatternCommands::Table[k].Which);
        break;
    }
}

void gremmelLV2::TakeMidi(const uint8_t *m, uint32_t Size) {
    // A damaged message, and with a channel chosen the other channels, are not heard at
    // all, notes included.
    if (!MidiControl::Whole(m, Size) || !Controller.Hears(m[0])) return;
    const MidiControl::Request r = Controller.Take(m, Size);
    if (r.What == MidiControl::Action::Select) {
        Live.Current = r.Pattern;
        StatusDirty = true;
        return;
    }
    if (r.What == MidiControl::Action::Press) {
        Exchange.Ask(r.Command);
        return;
    }
    const uint8_t Kind = m[0] & 0xF0;
    const int Channel = m[0] & 0x0F;
    const int Note = m[1];
    if (Kind == NoteOnStatus && m[2] > 0) {
        Shift.Key(Note);
        // Transposing alone, a key reaches nothing of the player.
        if (!Shift.Restarts()) return;
        // The key's note becomes the incoming note: the entry of the scale's nearest degree.
        Held.On(Channel, Note);
        Live.InNote = Keys.Entry(Note);
        Live.Triggered = false;
        RestartPending = true;
    } else if (Kind == NoteOffStatus || Kind == NoteOnStatus) {
        Held.Off(Channel, Note);
    } else if (Kind == ControlStatus && (m[1] == AllSoundOff || m[1] == AllNotesOffController)) {
        Held.Clear();
    }
}

void gremmelLV2::Event(const LV2_Atom_Event *e, uint32_t Frame) {
    // e lies whole inside midi_in; its body's own parts are checked as they are read.
    const AtomReader Read(URIs);
    if (e->body.type == URIs.MidiEvent && e->body.size >= 1) {
        TakeMidi(reinterpret_cast<const uint8_t *>(e + 1), e->body.size);
    } else if (const LV2_Atom_Object *o = Read.Object(&e->body)) {
        if (o->body.otype == URIs.RequestType) {
            UiListening = true;
            MarkAll();
        }
        if (o->body.otype == URIs.TimePosition) Transport.Take(Frame, ReadTime(o, Read));
    }
}

uint32_t gremmelLV2::Play(uint32_t From, uint32_t To, bool Listening, bool UntilRise) {
    if (Listening && Quiet(From, To)) return To;
    return PlayLong(From, To, Listening, UntilRise);
}

uint32_t gremmelLV2::PlayLong(uint32_t From, uint32_t To, bool Listening, bool UntilRise) {
    return Cv ? PlayOn<true>(From, To, Listening, UntilRise) : PlayOn<false>(From, To, Listening, UntilRise);
}

template <bool HasSignals>
uint32_t gremmelLV2::PlayOn(uint32_t From, uint32_t To, bool Listening, bool UntilRise) {
    // From event to event: the player goes over each stretch in which its inputs hold
    // still at once, the outputs are filled from one change to the next, and only a change
    // goes to the note detector. Nothing here is per sample but the search of "trigger in"
    // for the latch's next move and the fills; nothing allocates.
    if (From >= To) return To;
    using namespace gremmelPorts;
    const float *NoteInPort = HasSignals ? static_cast<const float *>(Ports[NoteIn]) : nullptr;
    const float *TriggerInPort = HasSignals ? static_cast<const float *>(Ports[TriggerIn]) : nullptr;
    float *NoteOutPort = HasSignals ? static_cast<float *>(Ports[NoteOut]) : nullptr;
    float *TriggerOutPort = HasSignals ? static_cast<float *>(Ports[TriggerOut]) : nullptr;
    // The three outputs apart from the inputs (so "trigger in" is read before they are written).
    float *PitchOutPort = HasSignals && SignalsApart ? static_cast<float *>(Ports[PitchOut]) : nullptr;
    if (!Listening) {
        // Holding, a key pressed meanwhile only sets the incoming note.
        RestartPending = false;
        for (uint32_t i = From; i < To;) {
            const int n = Span(To - i);
            Live.Hold(NoteOutPort ? NoteOutPort + i : nullptr, TriggerOutPort ? TriggerOutPort + i : nullptr, n);
            // The engine writes its own note; a transposed one goes over it.
            if (NoteOutPort && Shift.Semitones() != 0)
                SignalFill::Fill(NoteOutPort + i, static_cast<uint32_t>(n), NoteCode(Live.OutFrequency));
            i += static_cast<uint32_t>(n);
        }
        ShowChange(From);
        return To;
    }
    // The outputs may have changed since the last call (a synced step, a change on the
    // last sample before it), and the detector may have been reset.
    ShowChange(From);
    while (From < To) {
        // A held key keeps the trigger high, as a steady 1.0 on "trigger in"; the sample of
        // a note-on (which lowered the latch, so the edge is here) takes the key's note, not
        // the one on "note in".
        const bool Pending = RestartPending;
        RestartPending = false;
        const bool Hold = Pending || Held.Any();
        const uint32_t Stop = From + static_cast<uint32_t>(Span(To - From));
        // The sample in [From, Stop) where the trigger latch moves, Stop if none does.
        uint32_t Edge;
        if (Hold || !TriggerInPort)
            Edge = Live.Triggered == Hold ? Stop : From;
        else
            Edge = From + static_cast<uint32_t>(Live.NextLatchChange(TriggerInPort + From, 0, Span(Stop - From)));
        // Up to it the inputs act as held still; each output value shows from the sample
        // after the step that set it.
        while (From < Edge) {
            const float Frequency = Live.OutFrequency, Trigger = Live.OutTrigger;
            const auto n =
                static_cast<uint32_t>(Live.Advance(static_cast<int>(Edge - From), -1.0f, Live.Triggered ? 1.0f : 0.0f));
            const float Note = NoteCode(Frequency);
            if (PitchOutPort && PitchFilled == From) {
                // pitch_out with the others in one pass, while it is filled up to here.
                SignalFill::Fill(NoteOutPort + From, Note, TriggerOutPort + From, Trigger, PitchOutPort + From, Pitch,
                                 n);
                PitchFilled = From + n;
            } else {
                if (NoteOutPort) SignalFill::Fill(NoteOutPort + From, n, Note);
                if (TriggerOutPort) SignalFill::Fill(TriggerOutPort + From, n, Trigger);
            }
            From += n;
            if (From < To) ShowChange(From);
        }
        if (From == Stop) continue;
        // The latch moves here: this one sample of the inputs, taken before the outputs are
        // written, since a host may hand an input and an output one buffer.
        const float NoteValue = Pending || !NoteInPort ? -1.0f : NoteInPort[From];
        const float TriggerValue = Hold ? 1.0f : TriggerInPort ? TriggerInPort[From] : 0.0f;
        // On "trigger in" a low latch moves only by rising.
        const bool Rise = !Hold && TriggerInPort && !Live.Triggered;
        // Where "trigger in" rises, the note on "note in" is a key, as one on MIDI in is.
        if (Rise && NoteInPort && Shift.Transposes()) {
            const double Hz = TavrinPlugin::DecodePitch(NoteValue);
            if (Hz > 0.0 && Hz <= NoteTable[127]) Shift.Key(KeyShift::Nearest(static_cast<float>(Hz)));
        }
        if (NoteOutPort) NoteOutPort[From] = NoteCode(Live.OutFrequency);
        if (TriggerOutPort) TriggerOutPort[From] = Live.OutTrigger;
        Live.Advance(1, NoteValue, TriggerValue);
        ++From;
        if (From < To) ShowChange(From);
        if (Rise && UntilRise) return From - 1;
    }
    return To;
}

void gremmelLV2::Show(uint32_t At) {
    Shown = true;
    ShownFrequency = Live.OutFrequency;
    ShownTrigger = Live.OutTrigger;
    ShownNote = NoteCode(ShownFrequency);
    const float Note = ShownNote;
    Detector.Position = BlockStart + At;
    Detector.Scan(&Note, &ShownTrigger, 1, [this](const NoteChange &c) { Report(c); });
}

double gremmelLV2::StepSamples() const {
    if (SyncOn) {
        const double Beats = static_cast<double>(Transport.GridNum) / static_cast<double>(Transport.GridDen);
        return Beats * 60.0 * Rate / (Transport.BeatsPerMinute * std::fabs(Transport.Speed));
    }
    return OwnTempo ? Own.Period : static_cast<double>(Live.StepTime) * Rate;
}

void gremmelLV2::EndAtGate(long long Frame) {
    if (Ending != NoteEnd::AtGate || GateOff > Frame) return;
    Midi(GateOff - BlockStart, NoteOffStatus | OnChannel, GateNote, OffVelocity);
    Ending = NoteEnd::Sent;
    Lowered = Cv;
    LowFrom = GateOff;
}

void gremmelLV2::LowerTrigger(long long To, uint32_t SampleCount) {
    // Written over after the block's outputs, when every input of the block has been read.
    auto *Out = static_cast<float *>(Ports[gremmelPorts::TriggerOut]);
    const long long From = std::max(LowFrom, BlockStart), End = std::min(To, BlockStart + SampleCount);
    if (Out && From < End) SignalFill::Fill(Out + (From - BlockStart), static_cast<uint32_t>(End - From), 0.0f);
    LowFrom = std::max(LowFrom, To);
}

void gremmelLV2::Report(const NoteChange &c) {
    // A gated note's end due by now goes out first, so the events stay in order; on the CV
    // plug-in "trigger out" stays low from there to the note's own end.
    EndAtGate(c.Sample);
    if (Lowered) {
        LowerTrigger(c.Sample, BlockCount);
        Lowered = false;
    }
    if (c.On) {
        // The note's symbol is the one just played: its age and place decide whether it
        // sounds and how loud.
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
            const int64_t Length = Meter::GateSamples(Gate, StepSamples());
            Ending = !OnSent ? NoteEnd::Sent : Length > 0 ? NoteEnd::AtGate : NoteEnd::Own;
            GateOff = c.Sample + Length;
            GateNote = static_cast<uint8_t>(c.Note);
        }
        if (Cv) FillPitch(static_cast<uint32_t>(c.Sample - BlockStart));
        // 1 V per octave, 0 V at middle C (MIDI 60).
        Pitch = static_cast<float>(c.Note - 60) / 12.0f;
    } else {
        // Its own end comes first, unless the gate or density had it already, or its
        // note-on found no room.
        if (Ending != NoteEnd::Sent)
            Midi(c.Sample - BlockStart, NoteOffStatus | OnChannel, static_cast<uint8_t>(c.Note), OffVelocity);
        Ending = NoteEnd::Own;
    }
}

void gremmelLV2::ReadSync(float SyncValue, float DivisionValue) {
    // Sync is no part of the patch text: a restore leaves it as it is.
    Transport.SetDivision(HostNumber::Bounded<int>(DivisionValue, 0, TransportSync::Divisions - 1, Transport.Division));
    const bool On = SyncValue > 0.5f;
    // Switched on, the pattern starts again at the next grid point, as at a transport start.
    if (On && !SyncOn) Transport.Restart();
    SyncOn = On;
}

void gremmelLV2::ReadInstrument(const float *Value) {
    using namespace gremmelPorts;
    // A later port unconnected or no number plays its default.
    auto Number = [Value](uint32_t k) { return std::isfinite(Value[k]) ? Value[k] : Defaults[k]; };
    auto Whole = [&](uint32_t k, int Lowest, int Highest) {
        return HostNumber::Bounded<int>(Number(k), Lowest, Highest, static_cast<int>(Defaults[k]));
    };
    Keys.Set(Whole(ScaleType, 0, Scale::Kinds - 1), Whole(Root, 0, 11), Whole(Low, 0, 127), Whole(High, 0, 127));
    Exchange.SetKeys(Keys);
    // Chromatic on C over every note is the module itself, its own note-in lookup included.
    if (Keys.Type == Scale::Chromatic && Keys.Root == 0 && Keys.Low == 0 && Keys.High == 127)
        Live.Notes = gremmelEngine::NoteMap();
    else
        Live.Notes = gremmelEngine::NoteMap{Keys.Frequencies, Keys.Entries};
    Channel = static_cast<uint8_t>(Whole(gremmelPorts::Channel, 1, 16) - 1);
    Velocity = static_cast<uint8_t>(Whole(gremmelPorts::Velocity, 1, 127));
    Shift.SetMode(Whole(KeysInput, KeyShift::Restart, KeyShift::Modes - 1));
    OwnTempo = !SyncOn && Whole(PaceMode, PaceTempo, PaceSpeed) == PaceTempo;
    Own.SetPeriod(Pace::Samples(Pace::TempoSeconds(Number(Tempo), Transport.Division), Rate));
    // Bars of four beats for the own tempo, the host's bars for sync.
    const int Bars = Meter::LoopBars(Whole(LoopPort, 0, Meter::LoopChoices - 1));
    const int Swing = Whole(SwingPort, Meter::StraightSwing, Meter::MostSwing);
    const int64_t BarSteps = Meter::BarSteps(4.0, Pace::DivisionBeats(Transport.Division));
    Own.SetMeter(BarSteps, Bars * BarSteps, Swing);
    Transport.SetMeter(Bars, Swing);
    Density = Whole(DensityPort, 0, 100);
    Accent = Whole(AccentPort, 0, 127);
    Spread = Whole(SpreadPort, 0, 40);
    Gate = Whole(GatePort, 0, 100);
    // Not part of the state; an unconnected port leaves the channel as it was.
    Controller.Channel = HostNumber::Bounded<int>(Value[MidiInChannel], 0, 16, Controller.Channel);
    Held.Only(Controller.Channel);
}

void gremmelLV2::AdvanceOwn(uint32_t From, uint32_t To) {
    while (From < To) {
        // A key's restart plays on its own sample; the grid counts from it.
        if (RestartPending) {
            Play(From, From + 1);
            Own.Stepped(From);
            ++From;
            continue;
        }
        const uint32_t Grid = Own.NextStep(From, To);
        const uint32_t Rise = Play(From, Grid, true, true);
        if (Rise < Grid) {
            Own.Stepped(Rise);
            From = Rise + 1;
            continue;
        }
        if (Grid >= To) break;
        if (Own.Step()) Live.Position = -1;
        if (Own.Looped()) StartLoop(Grid);
        Live.Step();
        Stepped = true;
        From = Grid;
    }
}

void gremmelLV2::StartLoop(uint32_t At) {
    // From the state the first loop started in: the sounding note ends here, so a first
    // note on it starts again as it did then.
    Live.Position = -1;
    Live.NotePointer = PatternExchange::RootEntry;
    Live.OutTrigger = 0.0f;
    ShowChange(At);
}

bool gremmelLV2::Quiet(uint32_t From, uint32_t To) {
    // Only the player's clock moves when no key is down or about to restart it, the outputs
    // are those the detector saw, no step of a grid falls here, the latch stays as it is and
    // the engine's own next step lies beyond: the outputs are filled and nothing else is done.
    // A step, of a grid or of the engine, is what most often stands in the way: asked first.
    if (From >= To || To - From > uint32_t(INT_MAX)) return false;
    const auto n = static_cast<int>(To - From);
    const float Latch = Live.Triggered ? 1.0f : 0.0f;
    if (!Live.Quiet(n, Latch)) return false;
    if (SyncOn ? !Transport.Playing() || Transport.NextStep(From, To) < To : OwnTempo && Own.NextStep(From, To) < To)
        return false;
    if (RestartPending || Held.Any() || Unshown()) return false;
    using namespace gremmelPorts;
    // The outputs are those shown, so the note is the one encoded then.
    const float Note = ShownNote, Trigger = ShownTrigger;
    if (Cv) {
        const auto *TriggerInPort = static_cast<const float *>(Ports[TriggerIn]);
        auto *NoteOutPort = static_cast<float *>(Ports[NoteOut]);
        auto *TriggerOutPort = static_cast<float *>(Ports[TriggerOut]);
        auto *PitchOutPort = static_cast<float *>(Ports[PitchOut]);
        if (SignalsApart && PitchFilled == From) {
            // The usual case: "trigger in" watched and the three outputs written in one pass.
            // Stopped short, the stretch goes the long way, which writes the same values
            // up to where this stopped.
            if (SignalFill::FillWatching(TriggerInPort + From, Live.Triggered, gremmelEngine::TriggerLevel,
                                         NoteOutPort + From, Note, TriggerOutPort + From, Trigger, PitchOutPort + From,
                                         Pitch, To - From) < To - From)
                return false;
            PitchFilled = To;
        } else {
            // An unconnected "trigger in" reads 0.0, which lowers a high latch.
            if (TriggerInPort ? Live.NextLatchChange(TriggerInPort + From, 0, n) < n : Live.Triggered) return false;
            if (NoteOutPort) SignalFill::Fill(NoteOutPort + From, To - From, Note);
            if (TriggerOutPort) SignalFill::Fill(TriggerOutPort + From, To - From, Trigger);
        }
    } else if (Live.Triggered) {
        // No "trigger in": it reads 0.0, which lowers a high latch.
        return false;
    }
    Live.AdvanceQuietly(n, Latch);
    QuietSamples += To - From;
    return true;
}

uint32_t gremmelLV2::QuietRoom() {
    // What Quiet asks of a stretch, but of "trigger in", which PlayAhead watches.
    if (RestartPending || Held.Any() || Unshown() || (!Cv && Live.Triggered)) return 0;
    constexpr uint32_t Far = std::numeric_limits<uint32_t>::max();
    uint32_t Room = static_cast<uint32_t>(Live.QuietRoom());
    if (SyncOn)
        Room = Transport.Playing() ? std::min(Room, Transport.NextStep(0, Far)) : 0;
    else if (OwnTempo)
        Room = std::min(Room, Own.NextStep(0, Far));
    return Room;
}

bool gremmelLV2::PlayAhead(uint32_t n) {
    // The room was worked out when the clock stood where the engine left it.
    if (!(Live.Clock == Live.FromZero.At)) return false;
    const float Latch = Live.Triggered ? 1.0f : 0.0f;
    if (Cv) {
        using namespace gremmelPorts;
        if (!SignalsApart || SignalFill::FillWatching(static_cast<const float *>(Ports[TriggerIn]), Live.Triggered,
                                                      gremmelEngine::TriggerLevel, static_cast<float *>(Ports[NoteOut]),
                                                      ShownNote, static_cast<float *>(Ports[TriggerOut]), ShownTrigger,
                                                      static_cast<float *>(Ports[PitchOut]), Pitch, n) < n)
            return false;
        PitchFilled = n;
    }
    Live.AdvanceQuietly(static_cast<int>(n), Latch);
    QuietSamples = n;
    return true;
}

void gremmelLV2::AdvanceSteps(uint32_t From, uint32_t To) {
    if (!SyncOn) {
        // (At Speed the engine's own clock steps: Advance found no quiet stretch here.)
        if (OwnTempo)
            AdvanceOwn(From, To);
        else
            PlayLong(From, To);
        return;
    }
    // Only the grid steps the player, one step before the grid's sample is played, so the
    // note it starts shows from that sample on. While the host stands still the player holds.
    while (From < To) {
        const uint32_t Grid = Transport.NextStep(From, To);
        Play(From, Grid, Transport.Playing());
        if (Grid >= To) break;
        // A transport start or jump plays from one state, so every pass plays the same notes.
        if (Transport.Step()) {
            Live.Position = -1;
            Live.NotePointer = PatternExchange::RootEntry;
        }
        if (Transport.Looped()) StartLoop(Grid);
        Live.Step();
        Stepped = true;
        From = Grid;
    }
}

bool gremmelLV2::Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2, uint32_t Events) {
    LV2_Atom_Forge *f = MidiWriter.Open();
    if (!f) return false;
    const uint8_t Message[3] = {Status, Data1, Data2};
    // A full buffer drops the event: the host sized it, and run() cannot wait for room.
    // The room is checked first, so no event is left half written.
    if (f->size - f->offset < Events * (sizeof(LV2_Atom_Event) + lv2_atom_pad_size(sizeof Message))) return false;
    if (!lv2_atom_forge_frame_time(f, Frame)) return false;
    if (!lv2_atom_forge_atom(f, sizeof Message, URIs.MidiEvent)) return false;
    return lv2_atom_forge_write(f, Message, sizeof Message) != 0;
}

void gremmelLV2::AllNotesOff() {
    AllNotesOffPending = false;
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
    QuietAhead = 0;
}

void gremmelLV2::FillPitch(uint32_t To) {
    float *Out = static_cast<float *>(Ports[gremmelPorts::PitchOut]);
    if (Out && To > PitchFilled) SignalFill::Fill(Out + PitchFilled, To - PitchFilled, Pitch);
    PitchFilled = std::max(PitchFilled, To);
}

void gremmelLV2::WriteNotify() {
    LV2_Atom_Forge *Forge = NotifyWriter.Open();
    if (!Forge) return;
    LV2_Atom_Forge &f = *Forge;
    // Room for the whole report is checked first, so none is left half written: an event's
    // time, the object header, and nine keys with atoms of up to 16 bytes.
    constexpr uint32_t StatusRoom = sizeof(int64_t) + sizeof(LV2_Atom_Object) + 9 * (2 * sizeof(uint32_t) + 16);
    if (StatusDirty && f.size - f.offset >= StatusRoom) {
        LV2_Atom_Forge_Frame Object;
        if (lv2_atom_forge_frame_time(&f, 0) && lv2_atom_forge_object(&f, &Object, 0, URIs.StatusType)) {
            lv2_atom_forge_key(&f, URIs.CurrentKey);
            lv2_atom_forge_int(&f, Live.Current);
            lv2_atom_forge_key(&f, URIs.GenerationsKey);
            lv2_atom_forge_int(&f, Live.Generations);
            lv2_atom_forge_key(&f, URIs.SpeedKey);
            lv2_atom_forge_float(&f, 1.0f - Live.GetStepTime());
            lv2_atom_forge_key(&f, URIs.MutationKey);
            lv2_atom_forge_int(&f, Live.Mutation);
            lv2_atom_forge_key(&f, URIs.NoteCutKey);
            lv2_atom_forge_bool(&f, Live.NoteCut);
            lv2_atom_forge_key(&f, URIs.RefusedKey);
            lv2_atom_forge_int(&f, static_cast<int32_t>(Exchange.Refused()));
            lv2_atom_forge_key(&f, URIs.PlaysKey);
            lv2_atom_forge_int(&f, static_cast<int32_t>(Exchange.Plays()));
            lv2_atom_forge_key(&f, URIs.RefusalKey);
            lv2_atom_forge_int(&f, Exchange.LastRefusal());
            lv2_atom_forge_key(&f, URIs.PositionKey);
            if (lv2_atom_forge_int(&f, Live.Position)) {
                StatusDirty = false;
                ReportedPosition = Live.Position;
            }
            lv2_atom_forge_pop(&f, &Object);
        }
    }
    if (PatternsDirty) {
        // One pattern a block: each may carry up to 77824 symbols.
        const int i = __builtin_ctz(PatternsDirty);
        const std::string &s = Live.Patterns[i].CurrentString;
        constexpr uint32_t Overhead = 128;  // event, object and property headers, padding
        const uint32_t Room = f.size - f.offset;
        if (Room <= Overhead) return;
        const uint32_t Length = static_cast<uint32_t>(
            std::min<std::size_t>({s.size(), std::size_t(gremmelURIs::DisplayLimit), std::size_t(Room - Overhead)}));
        LV2_Atom_Forge_Frame Object;
        if (lv2_atom_forge_frame_time(&f, 0) && lv2_atom_forge_object(&f, &Object, 0, URIs.PatternType)) {
            lv2_atom_forge_key(&f, URIs.IndexKey);
            lv2_atom_forge_int(&f, i);
            lv2_atom_forge_key(&f, URIs.SizeKey);
            lv2_atom_forge_long(&f, static_cast<int64_t>(s.size()));
            lv2_atom_forge_key(&f, URIs.TextKey);
            if (lv2_atom_forge_string(&f, s.data(), Length)) PatternsDirty &= ~(1u << i);
            lv2_atom_forge_pop(&f, &Object);
        }
    }
}

void gremmelLV2::Run(uint32_t SampleCount) {
    using namespace gremmelPorts;
    // A block in which nothing moves reads each control once, fills the outputs and writes
    // two empty sequences; the rest is done only for what changed.
    MidiWriter.Begin(static_cast<LV2_Atom_Sequence *>(Ports[MidiOut]));
    NotifyWriter.Begin(static_cast<LV2_Atom_Sequence *>(Ports[Notify]));
    BlockStart = Detector.Position;
    BlockCount = SampleCount;

    // Block boundary: patterns that wait (a command's result, restored ones) come in first,
    // then the controls, then the commands they asked for.
    if (Exchange.Boundary()) {
        AdoptPorts = true;
        AllNotesOffPending = true;
        QuietAhead = 0;
    }
    if (AllNotesOffPending) AllNotesOff();
    const bool Moved = ReadControls();
    Exchange.Start();

    // The block is played in segments between the events on "midi_in", each event acting
    // at its own frame.
    uint32_t At = 0;
    const auto *In = static_cast<const LV2_Atom_Sequence *>(Ports[MidiIn]);
    // (Most blocks bring no event: a sequence that is only its header is not walked.)
    const bool Events = In && In->atom.size > sizeof(LV2_Atom_Sequence_Body);
    if (!Moved && !Events && SampleCount > 0 && SampleCount <= QuietAhead && PlayAhead(SampleCount)) {
        QuietAhead -= SampleCount;
    } else {
        QuietAhead = 0;
        if (Events) {
            for (const LV2_Atom_Event *e = AtomReader::FirstEvent(In); e; e = AtomReader::NextEvent(In, e)) {
                const uint32_t Frame = static_cast<uint32_t>(std::clamp<int64_t>(e->time.frames, At, SampleCount));
                Advance(At, Frame);
                At = Frame;
                Event(e, Frame);
            }
        }
        Advance(At, SampleCount);
    }
    // A block played quietly throughout, with nothing come in, moved nothing of the player's
    // state but its clock.
    if (Ending == NoteEnd::AtGate && SampleCount > 0) EndAtGate(BlockStart + SampleCount - 1);
    if (Lowered && Cv) LowerTrigger(BlockStart + SampleCount, SampleCount);
    const bool OnlyClock = QuietSamples == SampleCount && !Moved && !Events && !Stepped;
    QuietSamples = 0;
    Stepped = false;
    Detector.Position = BlockStart + SampleCount;
    Transport.EndBlock(SampleCount);
    Own.EndBlock(SampleCount);
    if (OnlyClock && !QuietAhead) QuietAhead = QuietRoom();
    if (Cv) {
        if (PitchFilled < SampleCount) FillPitch(SampleCount);
        PitchFilled = 0;
    }

    const bool NewPatterns = Exchange.NewPatterns(), NewRefusal = Exchange.NewRefusal();
    if (NewPatterns) MarkAll();
    if (NewRefusal) StatusDirty = true;
    if (Exchange.Plays() != ShownPlays) {
        ShownPlays = Exchange.Plays();
        StatusDirty = true;
    }
    // The playing step goes to a UI that listens, at most once a block.
    if (UiListening && Live.Position != ReportedPosition) StatusDirty = true;
    // The reports change only with the patterns, the pattern selected and the refusals, so
    // a block that moved only the clock writes the values it had. (A pattern's length and
    // the count are far below 2^63: converted as signed, which is one instruction.)
    if (!OnlyClock || NewPatterns || NewRefusal || !Reported) {
        Reported = true;
        ReportedGenerations = std::min(static_cast<float>(Live.Generations), MostGenerationsShown);
        ReportedLength = static_cast<float>(static_cast<int64_t>(Live.Patterns[Live.Current].CurrentString.size()));
        ReportedRefused = std::min(static_cast<float>(static_cast<int64_t>(Exchange.Refused())), MostRefusedShown);
    }
    if (float *g = static_cast<float *>(Ports[Generations])) *g = ReportedGenerations;
    if (float *l = static_cast<float *>(Ports[Length])) *l = ReportedLength;
    if (float *r = static_cast<float *>(Ports[Extra(Refused, Cv)])) *r = ReportedRefused;
    if (float *p = static_cast<float *>(Ports[Plays(Cv)])) *p = Exchange.Plays() >> Live.Current & 1u ? 1.0f : 0.0f;
    if ((StatusDirty || PatternsDirty) && NotifyWriter.Capacity) WriteNotify();
    NotifyWriter.End();
    MidiWriter.End();
    if (OnlyClock)
        Exchange.PublishClock();
    else
        Exchange.Publish();
}
