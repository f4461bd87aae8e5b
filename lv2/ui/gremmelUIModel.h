// All the UI knows of its plug-in: what the notify messages carry. The status gives the
// selected pattern, the generation count, the speed, the mutation in percent and NoteCut;
// with the refusals since instantiation and the last one's reason (a Refusal code, 0 when
// the next command or state cleared it); each pattern message the first symbols of one
// pattern's string. Before the first status
// it holds a new instance's settings. The window reads it back on its next draw once Changed.
#pragma once

#include <string>

struct gremmelUIModel {
    int Current = 0;
    int Generations = 0;
    float Speed = 0.0f;
    int Mutation = 2;
    bool NoteCut = false;
    int Refused = 0;
    int Refusal = 0;
    std::string Patterns[4];
    bool Changed = true;
};
