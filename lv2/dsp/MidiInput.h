// What "midi_in" asks of the player, one message at a time: a controller's pattern choice
// or command (MidiControl), and keys. A key pressed restarts the pattern on its sample with
// the key's note; while any key is down the trigger counts as held high. A channel chosen,
// the other channels are not heard at all, notes included. Plain state of fixed size, audio
// thread only.
#pragma once

#include <cstdint>

#include "instrument/HeldNotes.h"
#include "instrument/MidiControl.h"

class MidiInput {
public:
    struct Heard {
        enum Kind : uint8_t { Nothing, Select, Command, Key } What = Nothing;
        int Value = 0;  // the pattern (Select), the command from Push on (Command), the note (Key)
    };
    // A MIDI message of Size bytes, at least one.
    Heard Take(const uint8_t *m, uint32_t Size);

    // The channel heard: 0 all, 1 to 16 that one.
    void SetChannel(int c) { Controller.Channel = c; }
    int Channel() const { return Controller.Channel; }
    // A key is down.
    bool Held() const { return Keys.Any(); }
    // A key pressed waits to restart the pattern on the next sample played; Restarted takes
    // it (a synced player holding drops it).
    bool RestartPending() const { return Pending; }
    void Restarted() { Pending = false; }

private:
    MidiControl Controller;
    HeldNotes Keys;
    bool Pending = false;
};
