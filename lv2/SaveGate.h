// Keeps save() and the swapping in of new patterns apart without run() ever waiting. Each
// side raises its own flag, then looks at the other's (Dekker's scheme, sequentially
// consistent atomics), so at most one side is ever inside: run() that finds a save reading
// backs off and swaps in a later block; save() that finds a swap under way polls until it
// is over, for a bounded time. A swap that was turned away asks the next save to wait for
// it, so saves in a row cannot keep new patterns out for ever.
#pragma once

#include <atomic>

class SaveGate {
public:
    // run() side: true when the swap may go ahead; LeaveSwap once it and its snapshot are done.
    bool TryEnterSwap() noexcept;
    void LeaveSwap() noexcept;
    // save() side: false when a swap held the gate for all of LimitMicroseconds.
    bool EnterSave(long LimitMicroseconds);
    void LeaveSave() noexcept;

    std::atomic<bool> Swapping{false};
    std::atomic<bool> Saving{false};
    std::atomic<bool> SwapWanted{false};
};
