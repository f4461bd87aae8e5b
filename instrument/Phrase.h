// The notes a pattern plays, worked out without playing it in time: from its first symbol,
// through a scale, root and range, with no input, step by step as the engine's own player
// steps it, and read as the plug-ins' MIDI output reads the player (a note starts where the
// trigger rises or its pitch changes while held; silent entries play nothing). What "plays"
// means is said here once: the worker redraws patterns until they play, the UI draws the
// notes and marks a pattern that does not. Owns its notes; allocates, so never on run().
#pragma once

#include <string>
#include <vector>

#include "instrument/Scale.h"

class Phrase {
public:
    struct Note {
        int Step;    // counted from the first symbol's, 0
        int Steps;   // how long it sounds; to the end of the steps played when still sounding
        int Midi;    // 0 to 127
        int Symbol;  // the place in the pattern of the "O" that started it
    };

    // The rule a pattern must meet to play: in its first RuleSteps steps at least RuleNotes
    // note-ons on at least RulePitches different notes, the first within FirstWithin steps,
    // and never LongestGap steps in a row without a note-on.
    static constexpr int RuleSteps = 64, RuleNotes = 6, RulePitches = 3, FirstWithin = 8, LongestGap = 24;

    // Pattern stepped Steps times, from its first symbol, with the note pointer (and the
    // last key, for "!") on Keys' root: the entry a restart on the root puts it on.
    Phrase(const std::string &Pattern, const Scale &Keys, int Steps = RuleSteps);

    const std::vector<Note> &Notes() const { return Played; }
    int Steps() const { return Length; }
    // Whether the first RuleSteps steps meet the rule (Steps must be at least that many).
    bool Plays() const { return Shortfall() == 0; }
    // How far from the rule the first RuleSteps steps are: 0 when they meet it, and more the
    // more note-ons, pitches or steps are missing; a try that came closer has less.
    int Shortfall() const;

private:
    std::vector<Note> Played;
    int Length;
};
