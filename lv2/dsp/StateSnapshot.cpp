#include "lv2/dsp/StateSnapshot.h"

#include <cstring>
#include <type_traits>

#include "module/gremmelEngine.h"

static_assert(std::is_trivially_copyable<PlayerState>::value && sizeof(PlayerState) % sizeof(uint32_t) == 0,
              "the snapshot holds the player's state as whole words");

void StateSnapshot::Publish(const gremmelEngine &Live) noexcept {
    // Against a plain copy of what was published, compared as a whole: a block that changed
    // none of the state, as most move only the count, writes that word alone. Word by word
    // from the engine itself: a copy on the stack read back in other widths stalls the loads.
    const auto *Bytes = reinterpret_cast<const unsigned char *>(static_cast<const PlayerState *>(&Live));
    // (Settled long before 2^32: one word holds the count.)
    const auto Skipped = static_cast<uint32_t>(Live.Skipped());
    const bool Moved = !Published || std::memcmp(Sent, Bytes, sizeof(PlayerState)) != 0;
    if (!Moved && Skipped == Sent[StateWords]) return;
    Published = true;
    const uint32_t Seq = Sequence.load(std::memory_order_relaxed);
    Sequence.store(Seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    if (Moved) {
        std::memcpy(Sent, Bytes, sizeof(PlayerState));
#pragma GCC unroll 16
        for (int k = 0; k < StateWords; ++k) Word[k].store(Sent[k], std::memory_order_relaxed);
    }
    Sent[StateWords] = Skipped;
    Word[StateWords].store(Skipped, std::memory_order_relaxed);
    Sequence.store(Seq + 2, std::memory_order_release);
}

PlayerState StateSnapshot::Read(float Period) const noexcept {
    uint32_t w[Words];
    for (;;) {
        const uint32_t Before = Sequence.load(std::memory_order_acquire);
        if (Before & 1u) continue;
        for (int i = 0; i < Words; ++i) w[i] = Word[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (Sequence.load(std::memory_order_relaxed) == Before) break;
    }
    PlayerState s;
    std::memcpy(&s, w, sizeof s);
    // The clock as run() had it: its Clock moved on by the samples skipped.
    s.Clock = gremmelEngine::ClockAfter(s.Clock, Period, w[StateWords]);
    return s;
}
