// What the plug-in tells its UI on "notify": the status (pattern selected, generations,
// speed, mutation, note cut, refusals, which patterns play, the player's position) when one
// of them changed (the position only once a UI has asked, at most once a block), and the
// pattern texts, one a block, once a UI has asked for them. Owns its writer; the port is the host's.
// Audio thread only.
#pragma once

#include <cstdint>

#include <lv2/urid/urid.h>

#include "lv2/dsp/SequenceWriter.h"
#include "lv2/shared/gremmelURIs.h"

class PatternExchange;

class UiNotify {
public:
    UiNotify(LV2_URID_Map *Map, const gremmelURIs &URIs);

    // The block's start, with the port as connected (or null).
    void Begin(LV2_Atom_Sequence *Port) { Writer.Begin(Port); }
    // A UI asked for everything.
    void Request() {
        Listening = true;
        Everything();
    }
    // Everything is to be sent again (new patterns); the texts only once a UI has asked.
    void Everything() {
        StatusDirty = true;
        if (Listening) PatternsDirty = 0xF;
    }
    void StatusChanged() { StatusDirty = true; }
    // Which patterns play, as the exchange says now: the status goes out again when it moved.
    void Plays(unsigned Bits) {
        if (Bits == ShownPlays) return;
        ShownPlays = Bits;
        StatusDirty = true;
    }
    // The player's place in its pattern: the status goes out again when it moved and a UI
    // listens.
    void Position(int Symbol) {
        if (Listening && Symbol != ShownPosition) StatusDirty = true;
    }
    // The block's end: what is to be sent, as far as the port has room, of e's state.
    void End(PatternExchange &e) {
        if ((StatusDirty || PatternsDirty) && Writer.Capacity) Write(e);
        Writer.End();
    }

private:
    void Write(PatternExchange &e);

    const gremmelURIs &URIs;
    SequenceWriter Writer;
    bool StatusDirty = true;
    unsigned PatternsDirty = 0;  // bit i: pattern i is to be sent
    bool Listening = false;      // a UI has sent a Request since instantiation
    unsigned ShownPlays = 0;     // the exchange's Plays as the status last carried them
    int ShownPosition = -1;      // the player's position as the status last carried it
};
