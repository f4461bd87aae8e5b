// Who holds the gremmel plug-in's patterns when: the one owner of everything that crosses
// threads. run() plays Live. A pattern command runs in the host's worker on a copy (the
// shadow), and a restore loads into an engine of its own; either goes live at a block
// boundary, by swapping (nothing is copied or allocated on the audio side), and the patterns
// it replaced are freed by the worker. save() copies one consistent state beside run().
//
//  A command                                      | A restore
//  run(): a rising port queues it (Ask)           | restore(): the text is read and checked
//  run(): no job out: Job{Run, ticket}, Running   |   into a new engine: Pending (a later
//  work(): Live's patterns copied into the shadow,|   restore() replaces it)
//    the command runs there; Reply{Changed or     | run(): Idle and no save reading: Pending's
//    Unchanged, ticket}                           |   settings and patterns go into Live; the
//  work_response(): Unchanged: Idle. Changed:     |   commands queued before it are dropped;
//    Ready, and swapped in when no save reads     |   Job{Discard} gives its engine, now holding
//    (else at the next block): Releasing,         |   the old patterns, to the worker
//    Job{Release, ticket}                         | work(): deletes it. With the queue full it
//  work(): frees the old patterns in the shadow;  |   waits in Discarded: the next run() tries
//    Reply{Released, ticket}                      |   again, the next restore() frees it
//  work_response(): Idle                          |
//
// Refusals (a Push, Breed or Clear past the limit, a command out of memory, a command asked
// for while the queue is full, a state that does not read or holds a pattern past the limit)
// are counted and kept as the last reason on the audio side, for the `refused` port
// and the UI; a command refused in the worker comes back in its reply, a state refused in
// restore() through atomics run() reads at the next boundary. The host's log hears of each from
// work() or restore(), never from run(): commands dropped from a full queue are told by the
// worker with the next job; without a host worker, whose jobs run inside run(), a refused
// command is only counted. The next command clears the reason.
//
// The commands' history (the shadow's) starts anew with every state taken, as a new
// instance's: the worker clears it before the first command after a restore. It is bounded by
// MostUndo states as well as by its bytes.
//
// The LV2 rules this relies on:
// - lv2/state/state.h: restore() is of the Instantiation class, so it never runs beside
//   run(), work() or save(), and may free what the audio side put aside. A job may still be
//   in flight when it runs (scheduled and not yet worked, or its reply not yet delivered),
//   and that job reads Live's patterns: so restore() never touches Live, and run() takes
//   Pending only with no job out. restore() with no property resets to a new instance's state.
// - lv2/state/state.h: save() may run beside run() and work(). run() never waits for it:
//   the gate turns a swap away for a block while save() copies, and save() reads the
//   player's state from the snapshot run() publishes after each block and each swap.
// - lv2/worker/worker.h: work() calls never overlap; work_response() is of the audio class
//   (inside or between run() calls), and schedule_work may work a job and deliver its reply
//   before it returns. Every reply names its job: one for no job outstanding (doubled or
//   stale) is ignored, and so is a command job the worker has already worked.
// - lv2/log/log.h: the log's printf may be called from any non-realtime context, so from
//   work() and restore(), and not from run().
// Every new pattern plays (Redraw): a command's Clear and Breed are redrawn in the worker at
// the scale, root and range the job carries, as run() read them when it sent it; one that
// does not reach the rule within the bound goes live all the same, with a notice (a reason
// that is not counted as a refusal). Each command's job works out which patterns play; so
// does restore(), at the keys run() last set, and a judging job run() sends after the scale
// or range moved, which reads the patterns' first steps' symbols from a copy run() made for
// it and so nothing of Live: it runs beside any other job, one at a time (the copy is not
// written while one is out), and its answer is taken only for the patterns and keys it judged.
// The ages of each pattern's symbols (SymbolAges) go with the pattern: a command's are grown
// (Push) or derived again from the rules (the others) in the worker beside the shadow, a
// restore's in restore() beside its engine; they go live at the same swap as their
// patterns and are freed with the patterns they belonged to, so run() reads Ages(i) for
// Live's pattern i without allocating or locking. So does Seed, the seed of the notes'
// ranks: worked out from the generator that goes live with the patterns.
// The instance's random generator follows the patterns' rules: Random is the state that
// made Live's patterns, read by the worker's job and by save() as they read Live's
// patterns; a command draws on a copy beside the shadow, which goes live with its result
// (a command that changes nothing leaves Random as it was), and a restore brings its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "instrument/PatternCommands.h"
#include "instrument/Phrase.h"
#include "instrument/Redraw.h"
#include "instrument/Refusal.h"
#include "instrument/Scale.h"
#include "instrument/SymbolAges.h"
#include "lsys/Xoshiro256.h"
#include "lv2/dsp/RefusalLog.h"
#include "lv2/dsp/StateSnapshot.h"
#include "lv2/dsp/SwapGate.h"
#include "module/PlayerState.h"
#include "module/gremmelEngine.h"

class PatternExchange {
public:
    using Command = PatternCommands::Id;
    // Where the command path stands. Live's patterns stay as they are unless Idle.
    enum class Phase : uint8_t {
        Idle,
        Running,    // the job Ticket is with the worker, which reads Live's patterns
        Ready,      // its result waits in the shadow for a save() to finish
        Releasing,  // swapped; the worker frees the old patterns in the shadow
    };

    // Schedule is the host's worker, or null: then each job is worked at once in run().
    // The instance's first patterns are drawn from Random, which it keeps, to play at Keys.
    // Log is the host's log, or null: then refusals are only counted; Map maps its types.
    PatternExchange(const LV2_Worker_Schedule *Schedule, const Xoshiro256 &Random, const Scale &Keys,
                    const LV2_Log_Log *Log = nullptr, const LV2_URID_Map *Map = nullptr);
    ~PatternExchange();
    PatternExchange(const PatternExchange &) = delete;
    PatternExchange &operator=(const PatternExchange &) = delete;

    // Audio side. Ask queues a command; Boundary, at the start of a block, puts what waits
    // live and is true when that was a restore; Start sends the queued commands; Publish, at
    // the end of a block, is the player's state for save(). NewPatterns is true once after
    // patterns went live (a swap or a restore).
    void Ask(Command c) noexcept;
    // (Most blocks find nothing waiting and nothing to send: those tests are inline.)
    bool Boundary() noexcept {
        if (Restores.load(std::memory_order_acquire) != RestoresTaken) TakeStateRefusals();
        if (State != Phase::Ready && !Discarded && (State != Phase::Idle || !Pending.load(std::memory_order_acquire)))
            return false;
        return TakeWaiting();
    }
    void Start() noexcept {
        if (State == Phase::Idle && Count > 0) SendAsked();
        // Judging allocates, so it waits for a worker: without one, which patterns play is
        // worked out again only by the next command, which runs in run() anyway.
        if (JudgeWanted && !JudgeOut && Schedule) SendJudge();
    }
    // The scale, root and range "plays" is judged at, as run() reads them: a change has the
    // patterns judged again.
    void SetKeys(const Scale &k) noexcept {
        const uint32_t w = Pack(k);
        if (w == KeysWord.load(std::memory_order_relaxed)) return;
        KeysWord.store(w, std::memory_order_relaxed);
        JudgeWanted = true;
    }
    // Bit i: Live's pattern i plays by the rule, as the worker last judged.
    unsigned Plays() const noexcept { return PlaysBits; }
    // (Most blocks move only the clock's count: the snapshot writes that word alone.)
    void Publish() noexcept { Snapshot.Publish(Live); }
    bool NewPatterns() noexcept {
        const bool f = Arrived;
        Arrived = false;
        return f;
    }
    LV2_Worker_Status Respond(uint32_t Size, const void *Data) noexcept;
    // Refusals since instantiation, the last one's reason (None once a command was asked
    // for or a state taken since), and whether either changed since last asked.
    uint32_t Refused() const noexcept { return RefusedCount; }
    Refusal::Reason LastRefusal() const noexcept { return LastWhy; }
    bool NewRefusal() noexcept {
        const bool f = RefusalFresh;
        RefusalFresh = false;
        return f;
    }

    // Worker side.
    LV2_Worker_Status Work(LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Handle, uint32_t Size,
                           const void *Data);

    // save(): the patch text of one instant and the generator's state with it.
    LV2_State_Status Save(std::string &Text, std::string &RandomText);
    // restore(): a patch text of Size bytes (up to its first null), or none for a reset
    // (a new instance's state, from a new generator). RandomText is the generator's state
    // (null: a state saved without one, which gets a generator seeded afresh).
    LV2_State_Status Restore(const char *Text, std::size_t Size, const char *RandomText = nullptr,
                             std::size_t RandomSize = 0);
    LV2_State_Status Reset();
    // restore() of a patch property that is no string.
    LV2_State_Status RefuseState(Refusal::Reason Why);
    // Where a new instance's note pointer starts, and a synced player's at every transport
    // start: the root in the octave of middle C.
    static constexpr int RootEntry = 60;
    // A new instance's state: first patterns from Random that play at Keys, playing from the root.
    static Redraw::Result Fresh(gremmelEngine &e, RandomSource &Random, const Scale &Keys);
    // The seed of the notes' ranks beside patterns made with the generator r.
    static uint64_t SeedOf(const Xoshiro256 &r) noexcept;

    // Limits of what a restored text may hold, beyond what the module itself refuses: the
    // generation count stays where Push cannot overflow it, and the outputs within what the
    // plug-in's ports declare (0 to 13000 Hz, a trigger of 0 to 1).
    static constexpr int MostGenerations = 1 << 20;
    static bool Playable(const PlayerState &s) noexcept;
    // A pattern of e is longer than LongestPattern, which no command would make.
    static bool TooLong(const gremmelEngine &e) noexcept;
    // A Push that would make any pattern longer than this is refused: a plug-in inside a
    // host must not take the machine's memory.
    static constexpr std::size_t LongestPattern = LSys::LongestString;
    // The commands the history keeps to undo and redo, both sides together.
    static constexpr std::size_t MostUndo = 1000;
    // The length of p's string after one more rewriting step.
    static std::size_t GrownLength(const LSys &p) noexcept;

    // The ages of Live's pattern i's symbols, and the seed of its notes' ranks.
    const SymbolAges &Ages(int i) const noexcept { return LiveAges[i & 3]; }
    uint64_t Seed() const noexcept { return LiveSeed; }

    gremmelEngine Live;  // the played engine; only the audio side writes it
    Xoshiro256 Random;   // the generator beside Live's patterns; only the audio side writes it

private:
    // An engine with its generator: a restore's, with which of its patterns play at Keys.
    struct Stored {
        gremmelEngine Engine;
        Xoshiro256 Random;
        SymbolAges Ages[4];
        uint64_t Seed = 0;
        unsigned Plays = 0;
        uint32_t Keys = 0;
        explicit Stored(const Xoshiro256 &r);
    };
    struct Job {
        // Judge: which of Live's patterns play at Keys, as a command's job that changes nothing.
        enum Kind : uint8_t { Run, Release, Discard, Judge };
        Kind What;
        Command Which;
        uint32_t Ticket;
        // The settings the command reads, as run() had them when it sent the job.
        int32_t Current, Mutation, Generations;
        Stored *Old;        // Discard: an engine to delete
        uint32_t Keys = 0;  // Run, Judge: the scale and range, packed
        uint32_t Seen = 0;  // Judge: Live's patterns as counted when Glance was copied
        // Run: a state was taken since the last command, so the history starts anew; and
        // the commands dropped from the full queue since, for the log.
        bool NewHistory = false;
        uint32_t Dropped = 0;
    };
    struct Reply {
        enum Kind : uint8_t { Changed, Unchanged, Released, Judged };
        Kind What;
        Refusal::Reason Why;  // Unchanged: None when there was nothing to do (an empty undo)
        uint32_t Ticket;
        uint8_t Plays = 0;  // Changed: which of the new patterns play; Unchanged: which of Live's
        uint32_t Keys = 0;  // at which keys
        uint32_t Seen = 0;  // Judged: the patterns judged, as the job counted them
    };

    bool TakeWaiting() noexcept;
    void SendAsked() noexcept;
    void SendJudge() noexcept;
    bool Send(const Job &j) noexcept;
    void TrySwap() noexcept;
    Reply Execute(const Job &j);
    // At a boundary: the restores since the last one, and what they refused.
    void TakeStateRefusals() noexcept;
    // A scale in one word, for a job and for restore(); and back.
    static uint32_t Pack(const Scale &k) noexcept {
        return static_cast<uint32_t>(k.Type) | static_cast<uint32_t>(k.Root) << 4 | static_cast<uint32_t>(k.Low) << 8 |
               static_cast<uint32_t>(k.High) << 16;
    }
    static Scale Unpack(uint32_t w) noexcept;

    const LV2_Worker_Schedule *Schedule;
    RefusalLog Logged;
    // The ages of Live's patterns and the seed beside them, the audio side's; the shadow's.
    SymbolAges LiveAges[4];
    uint64_t LiveSeed = 0;
    gremmelEngine Shadow;     // the worker's copy, which also keeps the commands' history
    Xoshiro256 ShadowRandom;  // the generator as the shadow's command left it
    SymbolAges ShadowAges[4];
    uint64_t ShadowSeed = 0;
    gremmelEngine SaveCopy;  // save()'s copy of the patterns
    Xoshiro256 SaveRandom{0};

    // The audio side's, but for Discarded, which restore() frees.
    Phase State = Phase::Idle;
    uint32_t Ticket = 0;   // the last command job sent
    bool Arrived = false;  // patterns went live since NewPatterns was last asked
    static constexpr int Queue = 16;
    Command Asked[Queue] = {};  // a ring; when full the newest edge is dropped, and refused
    int First = 0, Count = 0;
    uint32_t Dropped = 0;         // commands dropped since the last job told the worker
    bool StateTaken = false;      // a state went live since the last command job
    Stored *Discarded = nullptr;  // replaced patterns the worker has yet to be given

    uint32_t Worked = 0;  // the worker's: the last command job it worked

    // The audio side's count and reason of refusals, and restore()'s, which it takes.
    uint32_t RefusedCount = 0;
    Refusal::Reason LastWhy = Refusal::None;
    bool RefusalFresh = false;
    // Which of Live's patterns play, and of the shadow's waiting to go live (judged at
    // ShadowKeys); whether the patterns are to be judged again (the keys moved or a restore
    // went live); Live's patterns counted at every swap and restore taken.
    unsigned PlaysBits = 0, ShadowPlays = 0;
    uint32_t ShadowKeys = 0, Seen = 0;
    bool JudgeWanted = false, JudgeOut = false;
    // The first steps' symbols of Live's patterns, for the judging job out: written by run()
    // only while none is out, read by the worker.
    uint8_t GlanceLengths[4] = {};
    char Glance[4][Phrase::RuleSteps] = {};
    // The keys run() last set; restore() reads them for a reset's fresh patterns.
    std::atomic<uint32_t> KeysWord{0};
    uint32_t RestoresTaken = 0, StatesRefusedTaken = 0;
    std::atomic<uint32_t> Restores{0}, StatesRefused{0};
    std::atomic<uint8_t> LastState{Refusal::None};

    // Set by restore(), taken by run(), read by save().
    std::atomic<Stored *> Pending{nullptr};

    StateSnapshot Snapshot;  // the player's state for save()

    SwapGate Gate;        // between run()'s swaps and save()
    std::mutex SaveLock;  // one save() at a time; only save() takes it
};
