#include "lv2/dsp/SwapGate.h"

#include <chrono>
#include <thread>

namespace {

// How long save() lets a swap hold the gate before it gives up.
constexpr auto SaveWait = std::chrono::seconds(1);
constexpr auto SavePoll = std::chrono::microseconds(20);

}  // namespace

bool SwapGate::TryEnterSwap() noexcept {
    Swapping.store(true);
    if (!Saving.load()) {
        SwapWanted.store(false);
        return true;
    }
    Swapping.store(false);
    SwapWanted.store(true);
    return false;
}

bool SwapGate::EnterSave() {
    const auto Until = std::chrono::steady_clock::now() + SaveWait;
    for (;;) {
        // A swap turned away before goes first; after the limit the save goes ahead.
        if (SwapWanted.load() && std::chrono::steady_clock::now() < Until) {
            std::this_thread::sleep_for(SavePoll);
            continue;
        }
        Saving.store(true);
        if (!Swapping.load()) return true;
        Saving.store(false);
        if (std::chrono::steady_clock::now() >= Until) return false;
        // A swap is a few pointer exchanges, and run() holds the gate for no more than that.
        std::this_thread::sleep_for(SavePoll);
    }
}
