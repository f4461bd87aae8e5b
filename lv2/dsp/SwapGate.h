// The gate between run()'s swap of patterns and save()'s copy of them: only one side is
// ever inside (Dekker's scheme on sequentially consistent atomics). run() tries once and
// backs off; save() polls for a bounded time. A swap turned away asks the next save to wait
// for it, so saves in a row cannot keep new patterns out. Plain atomics, owned by value.
#pragma once

#include <atomic>

class SwapGate {
public:
    // run(): true when inside, to Leave after the swap.
    bool TryEnterSwap() noexcept;
    void LeaveSwap() noexcept { Swapping.store(false); }
    // save(): true when inside, false when a swap held it past the limit.
    bool EnterSave();
    void LeaveSave() noexcept { Saving.store(false); }

private:
    std::atomic<bool> Swapping{false}, Saving{false}, SwapWanted{false};
};
