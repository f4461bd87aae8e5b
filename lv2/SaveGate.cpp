#include "lv2/SaveGate.h"

#include <chrono>
#include <thread>

bool SaveGate::TryEnterSwap() noexcept {
    Swapping.store(true);
    if (!Saving.load()) {
        SwapWanted.store(false);
        return true;
    }
    Swapping.store(false);
    SwapWanted.store(true);
    return false;
}

void SaveGate::LeaveSwap() noexcept { Swapping.store(false); }

bool SaveGate::EnterSave(long LimitMicroseconds) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::microseconds(LimitMicroseconds);
    for (;;) {
        // A swap turned away before goes first; after the limit the save goes ahead.
        if (SwapWanted.load() && std::chrono::steady_clock::now() < Until) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            continue;
        }
        Saving.store(true);
        if (!Swapping.load()) return true;
        Saving.store(false);
        if (std::chrono::steady_clock::now() >= Until) return false;
        // A swap is a few pointer exchanges, and run() holds the gate for no more than that.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

void SaveGate::LeaveSave() noexcept { Saving.store(false); }
