// What the window draws of one pattern: the notes of one pass (its symbols and the silent
// step the player spends past the last), as the player would play them now through the
// plug-in's scale, root and range, cut to the first Cap steps; and whether the pattern plays
// by the rule. Worked out from the text notify carries with the instrument's own Phrase, in
// the UI's thread (it allocates); owned by the window.
#pragma once

#include <string>
#include <vector>

#include "instrument/Phrase.h"

class PatternPicture {
public:
    // The most steps drawn: past that the notes would be narrower than a pixel.
    static constexpr int Cap = 128;

    // Text: the pattern's first symbols; Size: its whole length, or -1 while unknown.
    void Update(const std::string &Text, long long Size, const Scale &Keys);

    bool Known() const { return Size >= 0; }
    const std::vector<Phrase::Note> &Notes() const { return Drawn; }
    // The steps drawn, and those of a whole pass.
    int Steps() const { return Shown; }
    long long PassSteps() const { return Size + 1; }
    bool Plays() const { return Playing; }

private:
    std::vector<Phrase::Note> Drawn;
    int Shown = 0;
    long long Size = -1;
    bool Playing = false;
};
