// A BlockSink that draws a render as a PNG piano roll: time across, pitch up, one bar per
// note (NoteDetector, silent notes dropped), and the four pattern strings written underneath, cut short with an
// ellipsis where they don't fit. Memory stays bounded however long the render: notes are
// kept as a grid of at most twice the picture's width in columns, each column a set of
// sounding notes, and the columns are merged in pairs whenever the render outgrows them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "export/PianoRollOptions.h"
#include "host/BlockSink.h"
#include "host/NoteDetector.h"
#include "host/OutputFile.h"

class PianoRoll : public BlockSink {
public:
    struct Column {
        uint64_t Sounding[2] = {0, 0};  // bit n: MIDI note n sounds somewhere in the column
        uint64_t Onsets[2] = {0, 0};    // bit n: a note n starts in the column
    };

    PianoRoll(const std::string &Path, int SampleRate, const PianoRollOptions &Options = PianoRollOptions());
    ~PianoRoll() override;

    // The four pattern strings written under the roll, pattern 1 first.
    void SetPatterns(const std::array<std::string, 4> &Strings);

    // The smallest picture that still has room for the roll and the four text lines.
    static int MinWidth();
    static int MinHeight();
    // How s is shown in a line of Room characters: cut to Room - 1 characters and an
    // ellipsis when longer. Returns the characters kept; Ellipsis tells whether one follows.
    static std::string Fit(const std::string &s, int Room, bool &Ellipsis);

    bool Ready(std::string &Error) const;
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &Error) override;

    OutputFile Out;
    int SampleRate;
    PianoRollOptions Options;
    std::array<std::string, 4> Patterns;
    NoteDetector Notes;
    std::vector<Column> Grid;  // Grid[c] covers samples [c * Span, (c + 1) * Span)
    long long Span = 1;
    long long NoteStart = 0;  // where the sounding note began
    std::string Problem;      // a bad picture size, found by the constructor
    bool Finished = false;

private:
    void Change(const NoteChange &c);
    void Grow(long long Samples);
};
