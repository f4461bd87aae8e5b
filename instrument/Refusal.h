// Why the plug-in refused a command or a state, and the words it says it in: the host's
// log, the UI's line and the `refused` count all speak of these reasons. A notice travels
// the same way but refuses nothing, so it is not counted: the command went through. A reason is a plain
// code, so it travels from the worker or restore() to run() and on to the UI in notify
// without anything allocated; the texts are constants.
#pragma once

#include <cstdint>

class Refusal {
public:
    enum Reason : uint8_t {
        None,
        PushTooLong,       // one more step would pass the 64 Mi-symbol limit
        BreedTooLong,      // an offspring grown to the generations would pass it
        ClearTooLong,      // a new pattern's first step would pass it
        OutOfMemory,       // a command ran out of memory
        StateNotText,      // the state's patch is no string
        StateDamaged,      // its text does not read as a patch
        StateCut,          // its text ends before the patch does
        StateVersion,      // a version the module cannot read
        StateUnplayable,   // numbers the player cannot take
        StateOutOfMemory,  // no memory to read it into
        StateRandom,       // the generator's state beside it does not read
        ShortOfRule,       // notice: a new pattern does not play after the redraws; the closest stands
        QueueFull,         // more commands came than wait while one runs: the later ones dropped
        StateTooLong,      // a pattern of the state is past the 64 Mi-symbol limit
        Reasons
    };

    // One short line for the UI ("" for None and for codes out of range).
    static const char *Text(int Why);
    // What it means for the user, for the log.
    static const char *Detail(int Why);
    // A notice, which the `refused` count does not count.
    static bool Notice(int Why) { return Why == ShortOfRule; }
};
