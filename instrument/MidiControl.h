// What a MIDI controller on "midi_in" asks of the plug-in: Program Change 0 to 3 selects
// that pattern, and a command's Control Change (PatternCommands) at 64 or above presses it,
// once per rise through 64 (a controller held high presses once). Channel 0 listens to all
// channels, 1 to 16 to that one alone. Plain state of fixed size: run() reads every message
// through it and allocates nothing.
#pragma once

#include <cstdint>

#include "instrument/PatternCommands.h"

class MidiControl {
public:
    enum class Action : uint8_t { None, Select, Press };
    struct Request {
        Action What = Action::None;
        int Pattern = 0;                                      // for Select
        PatternCommands::Id Command = PatternCommands::Id{};  // for Press
    };

    // True when a message of this status byte passes the channel filter.
    bool Hears(uint8_t Status) const noexcept { return Channel == 0 || (Status & 0x0F) == Channel - 1; }

    // A complete channel message of Size bytes; anything else asks for nothing.
    Request Take(const uint8_t *m, uint32_t Size) noexcept {
        if (Size < 2 || !(m[0] & 0x80) || !Hears(m[0])) return {};
        const uint8_t Kind = m[0] & 0xF0;
        if (Kind == 0xC0) {
            if (m[1] < 4) return {Action::Select, m[1]};
            return {};
        }
        if (Kind != 0xB0 || Size < 3) return {};
        const PatternCommands::Row *c = PatternCommands::OnController(m[1]);
        if (!c) return {};
        bool &Was = High[m[0] & 0x0F][static_cast<int>(c->Which)];
        const bool Now = (m[2] & 0x7F) >= 64;
        const bool Rise = Now && !Was;
        Was = Now;
        return Rise ? Request{Action::Press, 0, c->Which} : Request{};
    }

    int Channel = 0;  // 0: all channels; 1 to 16: that channel only
    bool High[16][PatternCommands::Count] = {};
};
