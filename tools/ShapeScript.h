// The script language of gremmel-shape: steps such as "seed 7, clear, push 4, breed,
// select 2, speed 0.8, play 30 s, save out.patch", read and checked as a whole before any
// step runs, so a typo late in a script costs no playing time. Steps end at a comma, a
// semicolon or a line end; "#" starts a comment that runs to the line end.
#pragma once

#include <string>
#include <vector>

#include "tools/PlayOptions.h"

class ShapeScript {
public:
    enum class Kind {
        Seed,
        New,
        Load,
        Module,
        Clear,
        Push,
        Breed,
        Undo,
        Redo,
        Select,
        Speed,
        Step,
        Mutation,
        NoteCut,
        Patterns,
        Show,
        Play,
        Save
    };

    struct Step {
        Kind What;
        std::string Text;     // the step as written, for messages
        long long Count = 1;  // seed, module, push, undo, redo, select
        double Value = 0;     // speed, step, mutation
        bool On = false;      // notecut
        std::string File;     // load, save
        PlayOptions Play;
    };

    // Throws HostError naming the step ("step 3 (push x): ...").
    static std::vector<Step> Parse(const std::string &Text);

    // The lines of --help that describe the steps.
    static const char *Help();
};
