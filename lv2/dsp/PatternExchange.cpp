#include "lv2/dsp/PatternExchange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <utility>

#include "instrument/Redraw.h"
#include "lv2/dsp/StateText.h"

namespace {

// The worker's reply when there is no host worker: straight back into the exchange.
LV2_Worker_Status RespondAtOnce(LV2_Worker_Respond_Handle Handle, uint32_t Size, const void *Data) {
    return static_cast<PatternExchange *>(Handle)->Respond(Size, Data);
}

}  // namespace

PatternExchange::Stored::Stored(const Xoshiro256 &r) : Engine(RandomSource::Unused()), Random(r) {}

PatternExchange::PatternExchange(const LV2_Worker_Schedule *Sched, const Xoshiro256 &Seeded, const Scale &Keys,
                                 const LV2_Log_Log *HostLog, const LV2_URID_Map *Map)
    : Live(RandomSource::Unused()), Random(Seeded), Schedule(Sched), Logged(HostLog, Map),
      Shadow(RandomSource::Unused()), ShadowRandom(Seeded), SaveCopy(RandomSource::Unused()) {
    KeysWord.store(Pack(Keys), std::memory_order_relaxed);
    const Redraw::Result Made = Fresh(Live, Random, Keys);
    PlaysBits = Made.Plays;
    if (!Made.Reached) {
        LastWhy = Refusal::ShortOfRule;
        RefusalFresh = true;
        Logged.Say(LastWhy, "new instance");
    }
    for (int i = 0; i < 4; ++i) LiveAges[i].Derive(Live.Patterns[i], Live.Generations);
    LiveSeed = SeedOf(Random);
    Publish();
    Shadow.History.MostStates = MostUndo;
    // A state's cost beside its text: the state itself, and for each pattern the two blocks
    // of its rules, each at least 32 bytes with the allocator's bookkeeping.
    Shadow.History.StateCost = sizeof(PatternHistory::State) + 4 * 2 * 32;
}

uint64_t PatternExchange::SeedOf(const Xoshiro256 &r) noexcept {
    // The four words folded as the generator's seeding does: any word moves every bit.
    uint64_t h = 0;
    for (const uint64_t w : r.State) {
        h = (h ^ w) + 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        h ^= h >> 31;
    }
    return h;
}

Redraw::Result PatternExchange::Fresh(gremmelEngine &e, RandomSource &r, const Scale &Keys) {
    const Redraw::Result Made = Redraw::Fresh(e, r, Keys);
    e.NotePointer = e.InNote = RootEntry;
    return Made;
}

Scale PatternExchange::Unpack(uint32_t w) noexcept {
    Scale k;
    k.Set(static_cast<int>(w & 0xF), static_cast<int>(w >> 4 & 0xF), static_cast<int>(w >> 8 & 0x7F),
          static_cast<int>(w >> 16 & 0x7F));
    return k;
}

PatternExchange::~PatternExchange() {
    delete Pending.load();
    delete Discarded;
}

void PatternExchange::Ask(Command c) noexcept {
    if (LastWhy != Refusal::None) {
        LastWhy = Refusal::None;
        RefusalFresh = true;
    }
    if (Count == Queue) {
        ++RefusedCount;
        ++Dropped;
        LastWhy = Refusal::QueueFull;
        RefusalFresh = true;
        return;
    }
    Asked[(First + Count) % Queue] = c;
    ++Count;
}

bool PatternExchange::TakeWaiting() noexcept {
    TrySwap();
    if (Discarded && Send(Job{Job::Discard, {}, 0, 0, 0, 0, Discarded})) Discarded = nullptr;
    // A restore waits for a command's job to come back: the job reads Live's patterns.
    // (Discarded is empty when Pending is set: restore() freed it.)
    if (State != Phase::Idle || !Pending.load(std::memory_order_acquire) || !Gate.TryEnterSwap()) return false;
    Stored *Restored = Pending.exchange(nullptr, std::memory_order_acq_rel);
    Live.SetState(Restored->Engine);
    for (int i = 0; i < 4; ++i) {
        std::swap(Live.Patterns[i], Restored->Engine.Patterns[i]);
        std::swap(LiveAges[i], Restored->Ages[i]);
    }
    Random = Restored->Random;
    LiveSeed = Restored->Seed;
    PlaysBits = Restored->Plays;
    Publish();
    Gate.LeaveSwap();
    // Commands asked for before the restore belong to the patterns it replaced.
    First = Count = 0;
    StateTaken = true;
    Arrived = true;
    ++Seen;
    if (Restored->Keys != KeysWord.load(std::memory_order_relaxed)) JudgeWanted = true;
    if (!Send(Job{Job::Discard, {}, 0, 0, 0, 0, Restored})) Discarded = Restored;
    return true;
}

void PatternExchange::SendAsked() noexcept {
    while (State == Phase::Idle && Count > 0) {
        const uint32_t t = Ticket + 1;
        // Set first: a host may work the job, and even deliver its reply, inside Send.
        State = Phase::Running;
        Ticket = t;
        Job j{Job::Run, Asked[First], t, Live.Current, Live.Mutation, Live.Generations, nullptr};
        j.Keys = KeysWord.load(std::memory_order_relaxed);
        j.NewHistory = StateTaken;
        j.Dropped = Dropped;
        if (!Send(j)) {
            // The host's queue is full: the command waits at the front for the next block.
            State = Phase::Idle;
            break;
        }
        StateTaken = false;
        Dropped = 0;
        First = (First + 1) % Queue;
        --Count;
    }
}

void PatternExchange::SendJudge() noexcept {
    Job j{Job::Judge, {}, 0, 0, 0, 0, nullptr};
    j.Keys = KeysWord.load(std::memory_order_relaxed);
    j.Seen = Seen;
    for (int i = 0; i < 4; ++i) {
        const std::string &p = Live.Patterns[i].CurrentString;
        GlanceLengths[i] = static_cast<uint8_t>(std::min<std::size_t>(p.size(), Phrase::RuleSteps));
        std::memcpy(Glance[i], p.data(), GlanceLengths[i]);
    }
    // Set first: a host may work the job and deliver its reply inside Send. Without room the
    // next block tries again.
    JudgeOut = true;
    JudgeWanted = false;
    if (!Send(j)) {
        JudgeOut = false;
        JudgeWanted = true;
    }
}

void PatternExchange::TakeStateRefusals() noexcept {
    RestoresTaken = Restores.load(std::memory_order_acquire);
    const uint32_t Refusals = StatesRefused.load(std::memory_order_relaxed);
    RefusedCount += Refusals - StatesRefusedTaken;
    StatesRefusedTaken = Refusals;
    // The last restore speaks: one that was taken clears an older refusal from the UI.
    LastWhy = static_cast<Refusal::Reason>(LastState.load(std::memory_order_relaxed));
    RefusalFresh = true;
}

LV2_Worker_Status PatternExchange::Respond(uint32_t Size, const void *Data) noexcept {
    if (Size != sizeof(Reply) || !Data) return LV2_WORKER_ERR_UNKNOWN;
    Reply r;
    std::memcpy(&r, Data, sizeof r);
    if (r.What == Reply::Judged) {
        JudgeOut = false;
        // Taken only for the patterns live and the keys in force.
        if (r.Seen == Seen && r.Keys == KeysWord.load(std::memory_order_relaxed)) PlaysBits = r.Plays;
        return LV2_WORKER_SUCCESS;
    }
    if (r.Ticket != Ticket) return LV2_WORKER_SUCCESS;
    if (State == Phase::Running && r.Why != Refusal::None) {
        if (!Refusal::Notice(r.Why)) ++RefusedCount;
        LastWhy = r.Why;
        RefusalFresh = true;
    }
    if (State == Phase::Running && r.What == Reply::Unchanged && r.Keys == KeysWord.load(std::memory_order_relaxed))
        PlaysBits = r.Plays;
    if (State == Phase::Running && r.What == Reply::Changed) {
        ShadowPlays = r.Plays;
        ShadowKeys = r.Keys;
        State = Phase::Ready;
        TrySwap();
    } else if ((State == Phase::Running && r.What == Reply::Unchanged) ||
               (State == Phase::Releasing && r.What == Reply::Released)) {
        State = Phase::Idle;
    }
    return LV2_WORKER_SUCCESS;
}

void PatternExchange::TrySwap() noexcept {
    if (State != Phase::Ready || !Gate.TryEnterSwap()) return;
    for (int i = 0; i < 4; ++i) {
        std::swap(Live.Patterns[i], Shadow.Patterns[i]);
        std::swap(LiveAges[i], ShadowAges[i]);
    }
    Live.Generations = Shadow.Generations;
    Random = ShadowRandom;
    LiveSeed = ShadowSeed;
    ++Seen;
    PlaysBits = ShadowPlays;
    // Judged at keys that have moved since: again.
    if (ShadowKeys != KeysWord.load(std::memory_order_relaxed)) JudgeWanted = true;
    Publish();
    Gate.LeaveSwap();
    Arrived = true;
    State = Phase::Releasing;
    // Without room in the host's queue the old patterns stay in the shadow until the next
    // command copies over them.
    if (!Send(Job{Job::Release, {}, Ticket, 0, 0, 0, nullptr})) State = Phase::Idle;
}

bool PatternExchange::Send(const Job &j) noexcept {
    if (Schedule) return Schedule->schedule_work(Schedule->handle, sizeof j, &j) == LV2_WORKER_SUCCESS;
    // No worker: the job is worked here and now, through the same code.
    Work(RespondAtOnce, this, sizeof j, &j);
    return true;
}

LV2_Worker_Status PatternExchange::Work(LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Handle,
                                        uint32_t Size, const void *Data) {
    if (Size != sizeof(Job) || !Data) return LV2_WORKER_ERR_UNKNOWN;
    Job j;
    std::memcpy(&j, Data, sizeof j);
    Reply r{Reply::Released, Refusal::None, j.Ticket};
    switch (j.What) {
    case Job::Judge: {
        const Scale Keys = Unpack(j.Keys);
        r = Reply{Reply::Judged, Refusal::None, 0, 0, j.Keys, j.Seen};
        for (int i = 0; i < 4; ++i)
            if (Phrase(std::string(Glance[i], GlanceLengths[i]), Keys).Plays()) r.Plays |= 1u << i;
        break;
    }
    case Job::Run:
        // A job worked before (a host that delivers one twice) would copy patterns the
        // audio side may be swapping.
        if (static_cast<int32_t>(j.Ticket - Worked) <= 0) return LV2_WORKER_SUCCESS;
        Worked = j.Ticket;
        if (j.NewHistory) Shadow.History.Clear();
        if (Schedule && j.Dropped) Logged.Say(Refusal::QueueFull, nullptr, j.Dropped);
        r = Execute(j);
        // Without a host worker this is run(), where the log may not be called.
        if (Schedule && r.Why != Refusal::None) Logged.Say(r.Why, PatternCommands::Of(j.Which).Name);
        break;
    case Job::Release:
        if (j.Ticket != Worked) return LV2_WORKER_SUCCESS;
        for (int i = 0; i < 4; ++i) {
            Shadow.Patterns[i] = LSys();
            ShadowAges[i].Release();
        }
        break;
    case Job::Discard:
        delete j.Old;
        return LV2_WORKER_SUCCESS;
    }
    return Respond(Handle, sizeof r, &r);
}

PatternExchange::Reply PatternExchange::Execute(const Job &j) {
    const Scale Keys = Unpack(j.Keys);
    // Which of Live's patterns play, for a reply that leaves them live.
    const auto Plays = static_cast<uint8_t>(Redraw::Plays(Live, Keys));
    const Reply Unchanged{Reply::Unchanged, Refusal::None, j.Ticket, Plays, j.Keys};
    const Reply OutOfMemory{Reply::Unchanged, Refusal::OutOfMemory, j.Ticket, Plays, j.Keys};
    // Checked on Live, which stays as it is while the job runs, so a refused Push copies nothing.
    if (j.Which == Command::Push)
        for (const LSys &p : Live.Patterns)
            if (GrownLength(p) > LongestPattern)
                return Reply{Reply::Unchanged, Refusal::PushTooLong, j.Ticket, Plays, j.Keys};
    try {
        for (int i = 0; i < 4; ++i) Shadow.Patterns[i] = Live.Patterns[i];
    } catch (const std::bad_alloc &) {
        return OutOfMemory;
    }
    ShadowRandom = Random;
    Shadow.Current = j.Current;
    Shadow.Mutation = j.Mutation;
    Shadow.Generations = j.Generations;
    Redraw::Result Made;
    try {
        switch (j.Which) {
        case Command::Push:
            Shadow.Push();
            break;
        case Command::Clear:
            Made = Redraw::Clear(Shadow, ShadowRandom, Keys);
            break;
        case Command::Breed:
            Made = Redraw::Breed(Shadow, ShadowRandom, Keys);
            break;
        case Command::Undo:
        case Command::Redo:
            if (!(j.Which == Command::Undo ? Shadow.Undo() : Shadow.Redo())) {
                // Nothing to go to: the copies of Live go now, as a refused command's do.
                for (LSys &p : Shadow.Patterns) p = LSys();
                return Unchanged;
            }
            break;
        }
    } catch (const std::bad_alloc &) {
        // The commands change nothing when they run out of memory.
        return OutOfMemory;
    }
    if (!Made.Made) {
        // Refused by the bound: the copies of Live go now, as a swap's old patterns would.
        for (LSys &p : Shadow.Patterns) p = LSys();
        return Reply{Reply::Unchanged, j.Which == Command::Breed ? Refusal::BreedTooLong : Refusal::ClearTooLong,
                     j.Ticket, Plays, j.Keys};
    }
    try {
        // A Push grows the ages beside the strings; any other command made its strings from
        // "0" with the rules it left, so they are derived again.
        for (int i = 0; i < 4; ++i) {
            if (j.Which == Command::Push)
                ShadowAges[i].Grow(LiveAges[i], Live.Patterns[i], Shadow.Patterns[i], Shadow.Generations);
            else
                ShadowAges[i].Derive(Shadow.Patterns[i], Shadow.Generations);
        }
    } catch (const std::bad_alloc &) {
        for (int i = 0; i < 4; ++i) {
            Shadow.Patterns[i] = LSys();
            ShadowAges[i].Release();
        }
        return OutOfMemory;
    }
    ShadowSeed = SeedOf(ShadowRandom);
    // Clear and Breed judged their patterns as they made them; the others move them as they were.
    const auto NewPlays = static_cast<uint8_t>(
        j.Which == Command::Clear || j.Which == Command::Breed ? Made.Plays : Redraw::Plays(Shadow, Keys));
    return Reply{Reply::Changed, Made.Reached ? Refusal::None : Refusal::ShortOfRule, j.Ticket, NewPlays, j.Keys};
}

std::size_t PatternExchange::GrownLength(const LSys &p) noexcept {
    if (p.NumRules == 0) return p.CurrentString.size();
    // As the rewriting step: every symbol becomes the body of the last rule it heads.
    std::size_t Length[256];
    for (std::size_t &l : Length) l = 1;
    for (int i = 0; i < p.NumRules; ++i) Length[static_cast<unsigned char>(p.RuleHeads[i])] = p.RuleBodies[i].size();
    std::size_t Total = 0;
    for (const char c : p.CurrentString) Total += Length[static_cast<unsigned char>(c)];
    return Total;
}

LV2_State_Status PatternExchange::Save(std::string &Text, std::string &RandomText) {
    std::lock_guard<std::mutex> One(SaveLock);
    try {
        if (!Gate.EnterSave()) return LV2_STATE_ERR_UNKNOWN;
        // Inside the gate no pattern goes live, and the snapshot is the one published with
        // the last swap or after it. Restored patterns not yet taken by run() are the state.
        try {
            const Stored *Restored = Pending.load(std::memory_order_acquire);
            if (Restored) {
                static_cast<PlayerState &>(SaveCopy) = Restored->Engine;
                SaveRandom = Restored->Random;
            } else {
                SaveRandom = Random;
                static_cast<PlayerState &>(SaveCopy) = Snapshot.Read(Live.SamplePeriod);
            }
            for (int i = 0; i < 4; ++i) SaveCopy.Patterns[i] = (Restored ? Restored->Engine : Live).Patterns[i];
        } catch (...) {
            Gate.LeaveSave();
            throw;
        }
        Gate.LeaveSave();
        std::ostringstream Out;
        SaveCopy.StreamOut(Out);
        Text = Out.str();
        RandomText = SaveRandom.ToText();
    } catch (const std::bad_alloc &) {
        for (LSys &p : SaveCopy.Patterns) p = LSys();
        return LV2_STATE_ERR_NO_SPACE;
    }
    for (LSys &p : SaveCopy.Patterns) p = LSys();
    return LV2_STATE_SUCCESS;
}

bool PatternExchange::Playable(const PlayerState &s) noexcept {
    return s.Generations >= 0 && s.Generations <= MostGenerations && s.OutFrequency >= 0.0f &&
           s.OutFrequency <= 13000.0f && s.OutTrigger >= 0.0f && s.OutTrigger <= 1.0f;
}

bool PatternExchange::TooLong(const gremmelEngine &e) noexcept {
    for (const LSys &p : e.Patterns)
        if (p.CurrentString.size() > LongestPattern) return true;
    return false;
}

LV2_State_Status PatternExchange::Restore(const char *Text, std::size_t Size, const char *RandomText,
                                          std::size_t RandomSize) {
    std::unique_ptr<Stored> Restored;
    Refusal::Reason Why = Refusal::None;
    try {
        // A state without a generator of its own (a reset, or one saved before there was
        // one) gets one seeded afresh.
        Xoshiro256 r = RandomText ? Xoshiro256(0) : Xoshiro256::FromEntropy();
        if (RandomText && !r.FromText(std::string_view(RandomText, strnlen(RandomText, RandomSize))))
            return RefuseState(Refusal::StateRandom);
        Restored = std::make_unique<Stored>(r);
        if (Text) {
            StateText In(Text, strnlen(Text, Size));
            if (!Restored->Engine.Load(In.Stream()))
                Why = In.Why();
            else if (!Playable(Restored->Engine))
                Why = Refusal::StateUnplayable;
            else if (TooLong(Restored->Engine))
                Why = Refusal::StateTooLong;
        } else {
            Fresh(Restored->Engine, Restored->Random, Unpack(KeysWord.load(std::memory_order_relaxed)));
        }
        if (Why == Refusal::None) {
            // Grown again from "0" as many generations as the state has.
            for (int i = 0; i < 4; ++i)
                Restored->Ages[i].Derive(Restored->Engine.Patterns[i], Restored->Engine.Generations);
            Restored->Seed = SeedOf(Restored->Random);
            Restored->Keys = KeysWord.load(std::memory_order_relaxed);
            Restored->Plays = Redraw::Plays(Restored->Engine, Unpack(Restored->Keys));
        }
    } catch (const std::bad_alloc &) {
        Why = Refusal::StateOutOfMemory;
    }
    if (Why != Refusal::None) return RefuseState(Why);
    // Nothing else runs now, so what the audio side could not give the worker goes here.
    delete Discarded;
    Discarded = nullptr;
    // run() takes it at a block boundary, whenever it next runs (a host may restore a
    // plug-in it has not activated). A restore not yet taken gives way to this one.
    delete Pending.exchange(Restored.release(), std::memory_order_acq_rel);
    LastState.store(Refusal::None, std::memory_order_relaxed);
    Restores.fetch_add(1, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

LV2_State_Status PatternExchange::Reset() { return Restore(nullptr, 0); }

LV2_State_Status PatternExchange::RefuseState(Refusal::Reason Why) {
    Logged.Say(Why, nullptr);
    StatesRefused.fetch_add(1, std::memory_order_relaxed);
    LastState.store(Why, std::memory_order_relaxed);
    Restores.fetch_add(1, std::memory_order_release);
    if (Why == Refusal::StateOutOfMemory) return LV2_STATE_ERR_NO_SPACE;
    return Why == Refusal::StateNotText ? LV2_STATE_ERR_BAD_TYPE : LV2_STATE_ERR_UNKNOWN;
}
