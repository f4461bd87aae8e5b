// A PatternPicture drawn as a piano roll: pitch upwards, one column a step, bar lines every
// StepsPerBar steps when a tempo or sync gives bars, the playing step lit. Small, it is one of
// the four pattern selectors: the notes alone above its label, a bright frame when it is the
// selected pattern, and a click selects it (the callback). A pattern that does not play is
// drawn on the silent colour, with "silent" written in the small one.
// The rows run from the lowest note drawn to the highest, at least an octave. The window
// owns the picture; the toolkit the widget.
#pragma once

#include <FL/Fl_Widget.H>

class PatternPicture;

class PianoRoll : public Fl_Widget {
public:
    // The colours, as 0xRRGGBB, for whoever checks what was drawn.
    static constexpr unsigned Background = 0x1E2228, Silent = 0x5A1818, NoteColour = 0xFFAA3C,
                              PlayingColumn = 0x3C4664, PlayingNote = 0xFFF0D0, SmallNote = 0xB4B4B4,
                              BarLine = 0x6A7080, Frame = 0x5A6070;

    PianoRoll(int x, int y, int w, int h, bool Small);

    // Picture null: nothing known yet. StepsPerBar 0: no bars. Plays false: the silent mark.
    void Show(const PatternPicture *Picture, int StepsPerBar, bool Plays);
    // The step lit, -1 none; redraws only when it moved.
    void Playing(int Step);
    void Selected(bool On);
    bool IsSelected() const { return Chosen; }

    // The notes' area, in window coordinates, the steps across it and the rows, from the
    // lowest note to the highest: step s is drawn from Column(s) to Column(s + 1), MIDI note
    // m from Row(m) to Row(m - 1), in equal shares of the area rounded down.
    void Area(int &ax, int &ay, int &aw, int &ah) const;
    int Steps() const;
    int Lowest() const { return Low; }
    int Highest() const { return High; }

    void draw() override;
    int handle(int Event) override;

private:
    int Column(int Step) const;
    int Row(int Midi) const;

    const PatternPicture *Picture = nullptr;
    int PerBar = 0;
    bool Mute = false;
    int Step = -1;
    bool Small;
    bool Chosen = false;
    int Low = 60, High = 71;
};
