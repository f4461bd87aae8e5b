// The player's small state (settings, clock, position, outputs, pointers) as run() left it
// at the end of a block, for save() on another thread: run() publishes it under a sequence
// lock, so it never waits, and a reader retries until it read one block's state whole.
// Held in relaxed atomic words, so the concurrent copy is no data race.
#pragma once

#include <atomic>
#include <cstdint>

class gremmelEngine;

class PlayerSnapshot {
public:
    // The audio side, one writer.
    void Publish(const gremmelEngine &e) noexcept;
    // Any other thread: copies the last published state into e's fields.
    void Read(gremmelEngine &e) const noexcept;

    struct State {
        float StepTime, Clock;
        int32_t Position, NoteCut, Current, Generations, Mutation;
        float OutFrequency, OutTrigger;
        int32_t NotePointer, InNote;
    };
    static constexpr int Words = sizeof(State) / sizeof(uint32_t);

    std::atomic<uint32_t> Sequence{0};
    std::atomic<uint32_t> Data[Words] = {};
};
