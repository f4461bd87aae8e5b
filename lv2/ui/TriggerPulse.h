// One command trigger port as the UI drives it. A press writes 1, and 0 follows once the 1
// has stood for HoldTime, so that at least one run() of the plug-in sees each level before
// the next write replaces it. Presses that come while a pulse is under way are counted and
// sent as pulses of their own, each after the 0 before it has stood as long.
#pragma once

#include <chrono>
#include <cstdint>

class TriggerPulse {
public:
    using Clock = std::chrono::steady_clock;

    explicit TriggerPulse(uint32_t p) : Port(p) {}

    void Press() { ++Pending; }
    // The level to write at Now, if one is due: true with Value set to 1 or 0.
    bool Next(Clock::time_point Now, float &Value);

    // Longer than a block of 4096 frames at 44.1 kHz, so hosts with large blocks see both levels.
    static constexpr Clock::duration HoldTime = std::chrono::milliseconds(100);

    uint32_t Port;
    int Pending = 0;
    bool High = false;
    Clock::time_point Since{};
};
