// What a MIDI controller on "midi_in" asks of the plug-in: Program Change 0 to 3 selects
// that pattern, and a command's Control Change (PatternCommands) at 64 or above presses it,
// once per rise through 64 (a controller held high presses once). Channel 0 listens to all
// channels, 1 to 16 to that one alone. A malformed message (cut short, too long, a data byte
// of 128 or more) asks for nothing. Plain state of fixed size: run() reads every message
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

    // A channel message exactly as long as its kind (program change and channel pressure
    // carry one data byte, the others two), every data byte below 128. An LV2 MIDI event is
    // one message, so anything else is damaged.
    static bool Whole(const uint8_t *m, uint32_t Size) noexcept {
        if (Size == 0 || m[0] < 0x80 || m[0] >= 0xF0) return false;
        const uint32_t Length = (m[0] & 0xE0) == 0xC0 ? 2 : 3;
        return Size == Length && m[1] < 0x80 && (Length == 2 || m[2] < 0x80);
    }

    // A whole channel message of Size bytes; anything else asks for nothing.
    Request Take(const uint8_t *m, uint32_t Size) noexcept {
        if (!Whole(m, Size) || !Hears(m[0])) return {};
        const uint8_t Kind = m[0] & 0xF0;
        if (Kind == 0xC0) {
            if (m[1] < 4) return {Action::Select, m[1]};
            return {};
        }
        if (Kind != 0xB0) return {};
        const PatternCommands::Row *c = PatternCommands::OnController(m[1]);
        if (!c) return {};
        bool &Was = High[m[0] & 0x0F][static_cast<int>(c->Which)];
        const bool Now = m[2] >= 64;
        const bool Rise = Now && !Was;
        Was = Now;
        return Rise ? Request{Action::Press, 0, c->Which} : Request{};
    }

    int Channel = 0;  // 0: all channels; 1 to 16: that channel only
    bool High[16][PatternCommands::Count] = {};
};
