// The player's state as run() last published it, for save() on another thread: its words
// under a sequence lock, in relaxed atomics, with the samples the engine skipped since its
// Clock, from which the reader works the clock out. Publish is the audio side's and writes
// only what moved; Read retries until it read one publication whole. Owns its words.
#pragma once

#include <atomic>
#include <cstdint>

#include "module/PlayerState.h"

class gremmelEngine;

class StateSnapshot {
public:
    void Publish(const gremmelEngine &e) noexcept;
    // The state last published, its clock worked out under the engine's Period.
    PlayerState Read(float Period) const noexcept;

private:
    static constexpr int StateWords = sizeof(PlayerState) / sizeof(uint32_t);
    // The last word is the count of skipped samples.
    static constexpr int Words = StateWords + 1;
    std::atomic<uint32_t> Sequence{0};
    std::atomic<uint32_t> Word[Words] = {};
    uint32_t Sent[Words] = {};  // the audio side's copy of what it published
    bool Published = false;
};
