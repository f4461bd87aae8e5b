// All the UI knows of its plug-in: what the notify messages carry, and the control ports'
// values as the host reports them. The status gives the selected pattern, the generation
// count, the speed, the mutation in percent, NoteCut, the refusals since instantiation and
// the last one's reason (a Refusal code, 0 when the next command or state cleared it), which
// patterns play by the rule, and the player's position; each pattern message the first symbols of one pattern's string and
// its whole length. Before the first status it holds a new instance's settings; from the
// second on, a change of the count is what a command did.
// Changed says the window has something new to draw; Moved, only the playing step.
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
    int Position = -1;
    int Plays = -1;  // bit i: pattern i plays by the rule; -1 while no status said
    int Statuses = 0;         // the statuses read
    int WasGenerations = -1;  // the count before the last status that changed it, -1 none
    std::string Patterns[4];
    long long Sizes[4] = {-1, -1, -1, -1};  // -1: not reported yet
    unsigned Versions[4] = {0, 0, 0, 0};    // counts each pattern's reports
    bool Changed = true;
    bool Moved = false;
};
