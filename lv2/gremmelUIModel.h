// All the UI knows of its plug-in: what the notify messages carry. The status gives the
// selected pattern, the generation count, the speed, the mutation in percent and NoteCut;
// each pattern message the first symbols of one pattern's string. Before the first status
// it holds a new instance's settings. The window reads it back on its next draw once Changed.
#pragma once

#include <string>

struct gremmelUIModel {
    int Current = 0;
    int Generations = 0;
    float Speed = 0.0f;
    int Mutation = 2;
    bool NoteCut = false;
    std::string Patterns[4];
    bool Changed = true;
};
