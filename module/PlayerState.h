// The settings and player state a patch text carries, in the order of its settings line:
// the one list of them. The engine is one (it derives from this), so copying the whole
// value copies every field, and the LV2 plug-in's save() snapshot holds one. Neither the
// sample period nor the trigger latch belongs here: the host gives the first, and loading
// a patch leaves the second as it was. A plain value; the defaults are a new module's.
#pragma once

#include <iosfwd>

struct PlayerState {
    float StepTime = 0.5f;
    float Clock = 0.0f;
    int Position = 0;
    bool NoteCut = false;
    int Current = 0;
    int Generations = 0;
    int Mutation = 2;
    float OutFrequency = 0.0f;
    float OutTrigger = 0.0f;
    int NotePointer = 64;
    int InNote = 64;

    // The eleven fields as the settings line holds them, each after one blank, up to and
    // including the end of line. The caller has put the stream into the classic format.
    void Write(std::ostream &s) const;
    // The eleven fields back, each after any white space; the stream fails on a bad one.
    void Read(std::istream &s);
};
