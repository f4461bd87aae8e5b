/*
 * Copies eleven player fields from an engine into atomic words and back into a caller's engine,
 * using an odd sequence number to mark a copy half written.
 */
#include "lv2/PlayerSnapshot.h"

#include <cstring>

#include "module/gremmelEngine.h"

static_assert(sizeof(PlayerSnapshot::State) % sizeof(uint32_t) == 0, "the state is whole words");

void PlayerSnapshot::Publish(const gremmelEngine &e) noexcept {
    // Values go in by position, so their order must match State's; two swapped floats would still
    // compile.
    const State s{e.StepTime, e.Clock,        e.Position,   e.NoteCut ? 1 : 0, e.Current, e.Generations,
                  e.Mutation, e.OutFrequency, e.OutTrigger, e.NotePointer,     e.InNote};
    uint32_t w[Words];
    std::memcpy(w, &s, sizeof s);
    const uint32_t Seq = Sequence.load(std::memory_order_relaxed);
    Sequence.store(Seq + 1, std::memory_order_relaxed);
    // Keeps the odd number ahead of the new words: a reader that saw one of them finds the
    // sequence changed and retries.
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < Words; ++i) Data[i].store(w[i], std::memory_order_relaxed);
    Sequence.store(Seq + 2, std::memory_order_release);
}

void PlayerSnapshot::Read(gremmelEngine &e) const noexcept {
    uint32_t w[Words];
    for (;;) {
        const uint32_t Before = Sequence.load(std::memory_order_acquire);
        if (Before & 1u) continue;
        for (int i = 0; i < Words; ++i) w[i] = Data[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Begun at 4, a read that now finds 5 or 6 may mix two states and starts over.
        if (Sequence.load(std::memory_order_relaxed) == Before) break;
    }
    State s;
    std::memcpy(&s, w, sizeof s);
    e.StepTime = s.StepTime;
    e.Clock = s.Clock;
    e.Position = s.Position;
    e.NoteCut = s.NoteCut != 0;
    e.Current = s.Current;
    e.Generations = s.Generations;
    e.Mutation = s.Mutation;
    e.OutFrequency = s.OutFrequency;
    e.OutTrigger = s.OutTrigger;
    e.NotePointer = s.NotePointer;
    e.InNote = s.InNote;
}
