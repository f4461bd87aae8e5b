#include "lv2/gremmelLV2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include <lv2/atom/util.h>

#include "lv2/AtomReader.h"
#include "lv2/HostNumber.h"
#include "lv2/MapCheck.h"
#include "lv2/StartSequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Job = PatchWorker::Job;
using Reply = PatchWorker::Reply;

constexpr uint8_t NoteOnStatus = 0x90, NoteOffStatus = 0x80, ControlStatus = 0xB0;
constexpr uint8_t AllSoundOff = 120, AllNotesOffController = 123;
// As the MIDI export of the host tools, so both give the same bytes.
constexpr uint8_t OnVelocity = 100, OffVelocity = 64;
// How long save() lets a swap hold the gate before it gives up.
constexpr long SaveWaitMicroseconds = 1000000;

// Reads a state's text where the host keeps it, without copying it first.
struct TextBuffer : std::streambuf {
    TextBuffer(const char *Text, std::size_t Size) {
        char *p = const_cast<char *>(Text);
        setg(p, p, p + Size);
    }
};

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

LV2_Worker_Status InlineRespond(LV2_Worker_Respond_Handle Handle, uint32_t Size, const void *Data) {
    return static_cast<gremmelLV2 *>(Handle)->WorkResponse(Size, Data);
}

}  // namespace

gremmelLV2::gremmelLV2(bool IsCv, double SampleRate, const LV2_URID_Map *Map, const LV2_Worker_Schedule *Sched)
    : Cv(IsCv), Schedule(Sched) {
    URIs.Map(Map);
    lv2_atom_forge_init(&MidiForge, const_cast<LV2_URID_Map *>(Map));
    lv2_atom_forge_init(&NotifyForge, const_cast<LV2_URID_Map *>(Map));
    // The engine's own ports stay unused (run() hands it the host's buffers), so they are
    // made one sample long; only the sample period matters.
    Host.BufferSize = 1;
    Host.SampleRate = HostNumber::Bounded<int>(SampleRate, 1, std::numeric_limits<int>::max(), 48000);
    Host.Reserved1 = Host.Reserved2 = Host.Reserved3 = Host.Reserved4 = 0;
    Live.Initialise(&Host);
    Live.SamplePeriod = static_cast<float>(1.0 / SampleRate);
    Transport.SetSampleRate(SampleRate);
    Detector.KeepSilent = false;
    std::fill(std::begin(Ones), std::end(Ones), 1.0f);
    Snapshot.Publish(Live);
}

gremmelLV2::~gremmelLV2() {
    delete Pending.load();
    delete Discarded;
}

void gremmelLV2::Connect(uint32_t Port, void *Data) {
    if (Port < (Cv ? gremmelPorts::CvCount : gremmelPorts::MidiCount)) Ports[Port] = Data;
}

void gremmelLV2::Deactivate() {
    // Nothing can be sent now: the next run() ends the note that was sounding.
    AllNotesOffPending = true;
}

bool gremmelLV2::Send(const Job &j) {
    if (Schedule) return Schedule->schedule_work(Schedule->handle, sizeof j, &j) == LV2_WORKER_SUCCESS;
    // No worker: the job runs here and now, through the same code.
    Work(InlineRespond, this, sizeof j, &j);
    return true;
}

LV2_Worker_Status gremmelLV2::Work(LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Handle, uint32_t Size,
                                   const void *Data) {
    if (Size != sizeof(Job) || !Data) return LV2_WORKER_ERR_UNKNOWN;
    Job j;
    std::memcpy(&j, Data, sizeof j);
    Reply r{Reply::Released};
    switch (j.What) {
    case Job::RunCommand:
        r.What = Worker.Execute(j, Live);
        break;
    case Job::Release:
        Worker.Release();
        break;
    case Job::Discard:
        delete j.Old;
        return LV2_WORKER_SUCCESS;
    }
    return Respond(Handle, sizeof r, &r);
}

LV2_Worker_Status gremmelLV2::WorkResponse(uint32_t Size, const void *Data) {
    if (Size != sizeof(Reply) || !Data) return LV2_WORKER_ERR_UNKNOWN;
    Reply r;
    std::memcpy(&r, Data, sizeof r);
    switch (r.What) {
    case Reply::Changed:
        SwapWaiting = true;
        TrySwap();
        break;
    case Reply::Unchanged:
    case Reply::Released:
        JobInFlight = false;
        break;
    }
    return LV2_WORKER_SUCCESS;
}

void gremmelLV2::TrySwap() {
    if (!SwapWaiting || !Gate.TryEnterSwap()) return;
    Worker.SwapInto(Live);
    Snapshot.Publish(Live);
    Gate.LeaveSwap();
    SwapWaiting = false;
    MarkAll();
    // Without room in the host's queue the old patterns stay in the shadow until the next
    // command copies over them.
    if (!Send(Job{Job::Release, {}, 0, 0, 0, nullptr})) JobInFlight = false;
}

void gremmelLV2::CopySettings(gremmelEngine &Into, const gremmelEngine &From) noexcept {
    // Everything a patch text carries but the patterns; the trigger latch keeps its
    // value, as in StreamIn.
    Into.StepTime = From.StepTime;
    Into.Clock = From.Clock;
    Into.Position = From.Position;
    Into.NoteCut = From.NoteCut;
    Into.Current = From.Current;
    Into.Generations = From.Generations;
    Into.Mutation = From.Mutation;
    Into.OutFrequency = From.OutFrequency;
    Into.OutTrigger = From.OutTrigger;
    Into.NotePointer = From.NotePointer;
    Into.InNote = From.InNote;
}

void gremmelLV2::Adopt(gremmelEngine &Into, gremmelEngine &From) noexcept {
    CopySettings(Into, From);
    for (int i = 0; i < 4; ++i) std::swap(Into.Patterns[i], From.Patterns[i]);
}

void gremmelLV2::TakeRestored() {
    if (Discarded) {
        if (!Send(Job{Job::Discard, {}, 0, 0, 0, Discarded})) return;
        Discarded = nullptr;
    }
    // A command's job reads the live patterns: a restore waits until it is back.
    if (JobInFlight || !Pending.load(std::memory_order_acquire) || !Gate.TryEnterSwap()) return;
    gremmelEngine *Restored = Pending.exchange(nullptr, std::memory_order_acq_rel);
    Adopt(Live, *Restored);
    Snapshot.Publish(Live);
    Gate.LeaveSwap();
    // Commands asked for before the restore belong to the patterns it replaced.
    Commands.Clear();
    AdoptPorts = true;
    AllNotesOffPending = true;
    MarkAll();
    if (!Send(Job{Job::Discard, {}, 0, 0, 0, Restored})) Discarded = Restored;
}

void gremmelLV2::MarkAll() {
    StatusDirty = true;
    // The pattern texts are large: they go out only once a UI has asked for them.
    if (UiListening) PatternsDirty = 0xF;
}

void gremmelLV2::ReadControls() {
    using namespace gremmelPorts;
    for (uint32_t p : {Pattern, Speed, Mutation, NoteCut, Push, Clear, Breed, Undo, Redo, Sync, Division}) {
        const float *Port = static_cast<const float *>(Ports[p]);
        if (!Port) continue;
        const float v = *Port;
        if (std::isnan(v)) continue;
        if (!AdoptPorts && (!Applied || v != Seen[p])) Act(p, v, Seen[p]);
        Seen[p] = v;
    }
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
    case Push:
        if (Rising) Commands.Push(PatchWorker::Command::Push);
        break;
    case Clear:
        if (Rising) Commands.Push(PatchWorker::Command::Clear);
        break;
    case Breed:
        if (Rising) Commands.Push(PatchWorker::Command::Breed);
        break;
    case Undo:
        if (Rising) Commands.Push(PatchWorker::Command::Undo);
        break;
    case Redo:
        if (Rising) Commands.Push(PatchWorker::Command::Redo);
        break;
    default:
        break;
    }
}

void gremmelLV2::StartCommands() {
    while (!JobInFlight && !Commands.Empty()) {
        const Job j{Job::RunCommand, Commands.Front(), Live.Current, Live.Mutation, Live.Generations, nullptr};
        // Set first: a host may run the job, and even deliver its reply, inside Send.
        JobInFlight = true;
        if (!Send(j)) {
            // The host's queue is full: the command waits at the front for the next block.
            JobInFlight = false;
            break;
        }
        Commands.Pop();
    }
}

void gremmelLV2::Event(const LV2_Atom_Event *e, uint32_t Frame) {
    // e lies whole inside midi_in; its body's own parts are checked as they are read.
    const AtomReader Read(URIs);
    if (e->body.type == URIs.MidiEvent && e->body.size >= 3) {
        const uint8_t *m = reinterpret_cast<const uint8_t *>(e + 1);
        const uint8_t Kind = m[0] & 0xF0;
        const int Channel = m[0] & 0x0F;
        const int Note = m[1] & 0x7F;
        if (Kind == NoteOnStatus && m[2] > 0) {
            // The key's note itself becomes the incoming note: table entry n is MIDI note n.
            Held.On(Channel, Note);
            Live.InNote = Note;
            Live.Triggered = false;
            RestartPending = true;
        } else if (Kind == NoteOffStatus || Kind == NoteOnStatus) {
            Held.Off(Channel, Note);
        } else if (Kind == ControlStatus && (m[1] == AllSoundOff || m[1] == AllNotesOffController)) {
            Held.Clear();
        }
    } else if (const LV2_Atom_Object *o = Read.Object(&e->body)) {
        if (o->body.otype == URIs.RequestType) {
            UiListening = true;
            MarkAll();
        }
        if (o->body.otype == URIs.TimePosition) Transport.Take(Frame, ReadTime(o, Read));
    }
}

void gremmelLV2::Play(uint32_t From, uint32_t To, bool Listening) {
    using namespace gremmelPorts;
    const float *NoteInPort = Cv ? static_cast<const float *>(Ports[NoteIn]) : nullptr;
    const float *TriggerInPort = Cv ? static_cast<const float *>(Ports[TriggerIn]) : nullptr;
    float *NoteOutPort = Cv ? static_cast<float *>(Ports[NoteOut]) : nullptr;
    float *TriggerOutPort = Cv ? static_cast<float *>(Ports[TriggerOut]) : nullptr;
    while (From < To) {
        uint32_t Count = To - From;
        // A held key keeps the trigger high; the sample of a note-on takes the key's note,
        // not the one on "note in".
        const bool Hold = Listening && (Held.Any() || RestartPending);
        const float *NoteInAt = Listening && NoteInPort && !RestartPending ? NoteInPort + From : nullptr;
        const float *TriggerInAt = Hold ? Ones : Listening && TriggerInPort ? TriggerInPort + From : nullptr;
        float *NoteOutAt = NoteOutPort ? NoteOutPort + From : ScratchNote;
        float *TriggerOutAt = TriggerOutPort ? TriggerOutPort + From : ScratchTrigger;
        if (RestartPending) Count = 1;
        // A host may hand an input and an output the same buffer: the player writes sample
        // i of the outputs before it reads sample i of the inputs, so those inputs are
        // copied first.
        const bool NoteShared = NoteInAt && (NoteInAt == NoteOutAt || NoteInAt == TriggerOutAt);
        const bool TriggerShared = TriggerInAt && (TriggerInAt == NoteOutAt || TriggerInAt == TriggerOutAt);
        if (Hold || !NoteOutPort || !TriggerOutPort || NoteShared || TriggerShared)
            Count = std::min<uint32_t>(Count, Chunk);
        if (NoteShared) NoteInAt = std::copy(NoteInAt, NoteInAt + Count, CopiedNote) - Count;
        if (TriggerShared) TriggerInAt = std::copy(TriggerInAt, TriggerInAt + Count, CopiedTrigger) - Count;
        RestartPending = false;
        Live.Run(NoteInAt, TriggerInAt, NoteOutAt, TriggerOutAt, static_cast<int>(Count));
        ScanNotes(NoteOutAt, TriggerOutAt, static_cast<int>(Count));
        From += Count;
    }
}

void gremmelLV2::ScanNotes(const float *Note, const float *Trigger, int Count) {
    auto Report = [this](const NoteChange &c) {
        if (c.On) {
            Midi(c.Sample - BlockStart, NoteOnStatus, static_cast<uint8_t>(c.Note), OnVelocity);
            NotesSent = true;
        } else {
            Midi(c.Sample - BlockStart, NoteOffStatus, static_cast<uint8_t>(c.Note), OffVelocity);
        }
    };
    // A sample whose two outputs equal those of the sample before cannot start or end a
    // note once the detector has seen that sample, so only the first sample and those
    // where an output changes go through it; the others just move its position on.
    int i = 0;
    while (i < Count) {
        Detector.Scan(Note + i, Trigger + i, 1, Report);
        int j = i + 1;
#if defined(__SSE2__)
        for (; j + 4 <= Count; j += 4) {
            const __m128 Same = _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(Note + j), _mm_loadu_ps(Note + j - 1)),
                                           _mm_cmpeq_ps(_mm_loadu_ps(Trigger + j), _mm_loadu_ps(Trigger + j - 1)));
            if (_mm_movemask_ps(Same) != 0xF) break;
        }
#endif
        while (j < Count && Note[j] == Note[j - 1] && Trigger[j] == Trigger[j - 1]) ++j;
        Detector.Position += j - i - 1;
        i = j;
    }
}

void gremmelLV2::ReadSync() {
    // Read in every block, after a restore too: sync is no part of the patch text.
    using namespace gremmelPorts;
    const float *SyncPort = static_cast<const float *>(Ports[Sync]);
    const float *DivisionPort = static_cast<const float *>(Ports[Division]);
    if (DivisionPort)
        Transport.SetDivision(
            HostNumber::Bounded<int>(*DivisionPort, 0, TransportSync::Divisions - 1, Transport.Division));
    const bool On = SyncPort && *SyncPort > 0.5f;
    // Switched on, the pattern starts again at the next grid point, as at a transport start.
    if (On && !SyncOn) Transport.Restart();
    SyncOn = On;
}

void gremmelLV2::Advance(uint32_t From, uint32_t To) {
    if (!SyncOn) {
        Play(From, To);
        return;
    }
    while (From < To) {
        const uint32_t Grid = Transport.NextStep(From, To);
        PlaySynced(From, Grid);
        if (Grid >= To) break;
        GridStep(Transport.Step());
        From = Grid;
    }
}

void gremmelLV2::PlaySynced(uint32_t From, uint32_t To) {
    if (From >= To) return;
    // Only the grid steps the player: its own clock never reaches this step time (a clock
    // that a patch left at infinity or NaN starts from 0).
    const float Kept = Live.StepTime;
    Live.StepTime = std::numeric_limits<float>::infinity();
    if (!(Live.Clock < Live.StepTime)) Live.Clock = 0.0f;
    const bool Listening = Transport.Playing();
    if (!Listening) {
        // Holding: the note ends; a key pressed meanwhile only sets the incoming note, and
        // one still held when the player goes on is no new edge.
        Live.OutTrigger = 0.0f;
        if (Live.NoteCut) Live.OutFrequency = 0.0f;
    }
    Play(From, To, Listening);
    if (!Listening) Live.Triggered = true;
    Live.StepTime = Kept;
}

void gremmelLV2::GridStep(bool Restart) {
    // One step before the grid's sample is played, so the note it starts shows from that
    // sample on. It reads no input, writes no output and leaves the trigger latch alone.
    const float Kept = Live.StepTime;
    const bool Latch = Live.Triggered;
    if (Restart) Live.Position = -1;
    Live.StepTime = -std::numeric_limits<float>::infinity();
    Live.Run(nullptr, nullptr, nullptr, nullptr, 1);
    Live.StepTime = Kept;
    Live.Triggered = Latch;
}

void gremmelLV2::Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2) {
    if (!Ports[gremmelPorts::MidiOut]) return;
    const uint8_t Message[3] = {Status, Data1, Data2};
    // A full buffer drops the event: the host sized it, and run() cannot wait for room.
    // The room is checked first, so no event is left half written.
    if (MidiForge.size - MidiForge.offset < sizeof(LV2_Atom_Event) + lv2_atom_pad_size(sizeof Message)) return;
    if (!lv2_atom_forge_frame_time(&MidiForge, Frame)) return;
    if (!lv2_atom_forge_atom(&MidiForge, sizeof Message, URIs.MidiEvent)) return;
    lv2_atom_forge_write(&MidiForge, Message, sizeof Message);
}

void gremmelLV2::AllNotesOff() {
    AllNotesOffPending = false;
    if (NotesSent) {
        if (Detector.Sounding && Detector.Note != NoteDetector::None)
            Midi(0, NoteOffStatus, static_cast<uint8_t>(Detector.Note), OffVelocity);
        Midi(0, ControlStatus, AllNotesOffController, 0);
        NotesSent = false;
    }
    Detector.Reset();
}

void gremmelLV2::WriteNotify() {
    auto *Out = static_cast<LV2_Atom_Sequence *>(Ports[gremmelPorts::Notify]);
    if (!Out) return;
    LV2_Atom_Forge &f = NotifyForge;
    // Room for the whole report is checked first, so none is left half written: an event's
    // time, the object header, and five keys with atoms of up to 16 bytes.
    constexpr uint32_t StatusRoom = sizeof(int64_t) + sizeof(LV2_Atom_Object) + 5 * (2 * sizeof(uint32_t) + 16);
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
            if (lv2_atom_forge_bool(&f, Live.NoteCut)) StatusDirty = false;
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
    auto *MidiOutPort = static_cast<LV2_Atom_Sequence *>(Ports[MidiOut]);
    auto *NotifyPort = static_cast<LV2_Atom_Sequence *>(Ports[Notify]);
    if (MidiOutPort) StartSequence(MidiForge, MidiFrame, MidiOutPort);
    if (NotifyPort) StartSequence(NotifyForge, NotifyFrame, NotifyPort);
    BlockStart = Detector.Position;

    // Block boundary: patterns that wait (a command's result, restored ones) come in first,
    // then the controls, then the commands they asked for.
    TrySwap();
    TakeRestored();
    if (AllNotesOffPending) AllNotesOff();
    ReadControls();
    ReadSync();
    StartCommands();

    // The block is played in segments between the events on "midi_in", each event acting
    // at its own frame.
    uint32_t At = 0;
    if (const auto *In = static_cast<const LV2_Atom_Sequence *>(Ports[MidiIn])) {
        for (const LV2_Atom_Event *e = AtomReader::FirstEvent(In); e; e = AtomReader::NextEvent(In, e)) {
            const uint32_t Frame = static_cast<uint32_t>(std::clamp<int64_t>(e->time.frames, At, SampleCount));
            Advance(At, Frame);
            At = Frame;
            Event(e, Frame);
        }
    }
    Advance(At, SampleCount);
    Transport.EndBlock(SampleCount);

    if (float *g = static_cast<float *>(Ports[Generations])) *g = static_cast<float>(Live.Generations);
    if (float *l = static_cast<float *>(Ports[Length]))
        *l = static_cast<float>(Live.Patterns[Live.Current].CurrentString.size());
    if (NotifyPort) {
        WriteNotify();
        lv2_atom_forge_pop(&NotifyForge, &NotifyFrame);
    }
    if (MidiOutPort) lv2_atom_forge_pop(&MidiForge, &MidiFrame);
    Snapshot.Publish(Live);
}

LV2_State_Status gremmelLV2::Save(LV2_State_Store_Function Store, LV2_State_Handle Handle) {
    std::lock_guard<std::mutex> One(SaveLock);
    std::string Text;
    try {
        if (!Gate.EnterSave(SaveWaitMicroseconds)) return LV2_STATE_ERR_UNKNOWN;
        // Inside the gate no pattern is swapped, and the snapshot is the one published with
        // the last swap or after it. Restored patterns not yet taken by run() are the state.
        try {
            const gremmelEngine *Restored = Pending.load(std::memory_order_acquire);
            if (Restored)
                CopySettings(SaveCopy, *Restored);
            else
                Snapshot.Read(SaveCopy);
            for (int i = 0; i < 4; ++i) SaveCopy.Patterns[i] = (Restored ? *Restored : Live).Patterns[i];
        } catch (...) {
            Gate.LeaveSave();
            throw;
        }
        Gate.LeaveSave();
        std::ostringstream Out;
        SaveCopy.StreamOut(Out);
        Text = Out.str();
    } catch (const std::bad_alloc &) {
        for (LSys &p : SaveCopy.Patterns) p = LSys();
        return LV2_STATE_ERR_NO_SPACE;
    }
    for (LSys &p : SaveCopy.Patterns) p = LSys();
    return Store(Handle, URIs.PatchKey, Text.c_str(), Text.size() + 1, URIs.AtomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status gremmelLV2::Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle) {
    std::size_t Size = 0;
    uint32_t Type = 0, Flags = 0;
    const void *Data = Retrieve(Handle, URIs.PatchKey, &Size, &Type, &Flags);
    if (!Data) return LV2_STATE_ERR_NO_PROPERTY;
    if (Type != URIs.AtomString) return LV2_STATE_ERR_BAD_TYPE;
    std::unique_ptr<gremmelEngine> Restored;
    try {
        Restored = std::make_unique<gremmelEngine>();
        const char *Text = static_cast<const char *>(Data);
        TextBuffer Buffer(Text, strnlen(Text, Size));
        std::istream In(&Buffer);
        if (!Restored->Load(In)) return LV2_STATE_ERR_UNKNOWN;
    } catch (const std::bad_alloc &) {
        return LV2_STATE_ERR_NO_SPACE;
    }
    // run() takes them at a block boundary, whenever it next runs: a host may restore beside
    // run(), or run a plug-in it has not activated, and a job may be reading the patterns.
    // A restore not yet taken gives way to this one.
    delete Pending.exchange(Restored.release(), std::memory_order_acq_rel);
    return LV2_STATE_SUCCESS;
}

namespace {

gremmelLV2 *Self(LV2_Handle h) { return static_cast<gremmelLV2 *>(h); }

LV2_Handle Instantiate(const LV2_Descriptor *d, double Rate, const char *, const LV2_Feature *const *Features) {
    const LV2_URID_Map *Map = nullptr;
    const LV2_Worker_Schedule *Schedule = nullptr;
    for (int i = 0; Features && Features[i]; ++i) {
        if (!std::strcmp(Features[i]->URI, LV2_URID__map)) Map = static_cast<const LV2_URID_Map *>(Features[i]->data);
        if (!std::strcmp(Features[i]->URI, LV2_WORKER__schedule))
            Schedule = static_cast<const LV2_Worker_Schedule *>(Features[i]->data);
    }
    if (!Map || !HostNumber::InRange(Rate, HostNumber::MinRate, HostNumber::MaxRate)) return nullptr;
    // Every URI the instance uses must map: URID 0 would make atoms of no type.
    MapCheck Check(Map);
    gremmelURIs Needed;
    Needed.Map(&Check.Map);
    if (Check.Failed) return nullptr;
    try {
        return new gremmelLV2(!std::strcmp(d->URI, GREMMEL_URI_CV), Rate, Map, Schedule);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void ConnectPort(LV2_Handle h, uint32_t Port, void *Data) { Self(h)->Connect(Port, Data); }
void RunInstance(LV2_Handle h, uint32_t n) { Self(h)->Run(n); }
void DeactivateInstance(LV2_Handle h) { Self(h)->Deactivate(); }
void Cleanup(LV2_Handle h) { delete Self(h); }

LV2_Worker_Status WorkCall(LV2_Handle h, LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Handle,
                           uint32_t Size, const void *Data) {
    return Self(h)->Work(Respond, Handle, Size, Data);
}

LV2_Worker_Status WorkResponseCall(LV2_Handle h, uint32_t Size, const void *Data) {
    return Self(h)->WorkResponse(Size, Data);
}

LV2_State_Status SaveCall(LV2_Handle h, LV2_State_Store_Function Store, LV2_State_Handle Handle, uint32_t,
                          const LV2_Feature *const *) {
    return Self(h)->Save(Store, Handle);
}

LV2_State_Status RestoreCall(LV2_Handle h, LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle, uint32_t,
                             const LV2_Feature *const *) {
    return Self(h)->Restore(Retrieve, Handle);
}

const void *ExtensionData(const char *Uri) {
    static const LV2_Worker_Interface Worker = {WorkCall, WorkResponseCall, nullptr};
    static const LV2_State_Interface State = {SaveCall, RestoreCall};
    if (!std::strcmp(Uri, LV2_WORKER__interface)) return &Worker;
    if (!std::strcmp(Uri, LV2_STATE__interface)) return &State;
    return nullptr;
}

const LV2_Descriptor Descriptors[] = {
    {GREMMEL_URI_CV, Instantiate, ConnectPort, nullptr, RunInstance, DeactivateInstance, Cleanup, ExtensionData},
    {GREMMEL_URI_MIDI, Instantiate, ConnectPort, nullptr, RunInstance, DeactivateInstance, Cleanup, ExtensionData},
};

}  // namespace

const LV2_Descriptor *gremmelLV2::Descriptor(uint32_t Index) {
    return Index < sizeof Descriptors / sizeof Descriptors[0] ? &Descriptors[Index] : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t Index) {
    return gremmelLV2::Descriptor(Index);
}
