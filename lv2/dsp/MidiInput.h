// What "midi_in" asks of the player, one message at a time: a controller's pattern choice
// or command (MidiControl), and keys. What a key does is the `keys` port's (KeyShift): a
// key that restarts does so on its sample with the key's note, and while any such key is
// down the trigger counts as held high; a transposing one moves the notes played. A channel
// chosen, the other channels are not heard at all, notes included. Plain state of fixed
// size, audio thread only.
#pragma once

#include <cstdint>

#include "instrument/HeldNotes.h"
#include "instrument/KeyShift.h"
#include "instrument/MidiControl.h"

class MidiInput {
public:
    struct Heard {
        enum Kind : uint8_t { Nothing, Select, Command, Key } What = Nothing;
        int Value = 0;  // the pattern (Select), the command (Command), the note (Key, one that restarts)
    };
    // A MIDI message of Size bytes.
    Heard Take(const uint8_t *m, uint32_t Size);

    // The channel heard: 0 all, 1 to 16 that one; keys held on the others are let go, since
    // their note-offs will not be heard.
    void SetChannel(int c) {
        Controller.Channel = c;
        Down.Only(c);
    }
    // The host need not send the note-offs of keys held when it deactivates.
    void LetGo() { Down.Clear(); }
    int Channel() const { return Controller.Channel; }
    // What a key does, and the move the last one set.
    KeyShift &Shift() { return Keys; }
    const KeyShift &Shift() const { return Keys; }
    // A key that restarts is down.
    bool Held() const { return Down.Any(); }
    // A key pressed waits to restart the pattern on the next sample played; Restarted takes
    // it (a synced player holding drops it).
    bool RestartPending() const { return Pending; }
    void Restarted() { Pending = false; }

private:
    MidiControl Controller;
    KeyShift Keys;
    HeldNotes Down;
    bool Pending = false;
};
