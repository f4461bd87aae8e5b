/*
 * Turns a pattern picture into pixels. Show keeps a pointer to the picture and works out the pitch
 * range, the setters store state and ask for a redraw, and draw maps steps and pitches through
 * Column and Row, which both start from Area. The picture is not copied, so it must outlive its
 * use here, and Show has to run again after the picture changes or the range goes stale.
 */
#include "lv2/ui/PianoRoll.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "lv2/ui/PatternPicture.h"

namespace {

void Colour(unsigned rgb) { fl_color(fl_rgb_color(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF)); }

}  // namespace

PianoRoll::PianoRoll(int x, int y, int w, int h, bool small) : Fl_Widget(x, y, w, h), Small(small) {
    align(FL_ALIGN_INSIDE | FL_ALIGN_BOTTOM);
    box(FL_NO_BOX);
}

void PianoRoll::Show(const PatternPicture *p, int StepsPerBar, bool Plays) {
    Picture = p && p->Known() ? p : nullptr;
    PerBar = StepsPerBar;
    Mute = Picture && !Plays;
    Low = 60;
    High = 71;
    if (Picture && !Picture->Notes().empty()) {
        Low = High = Picture->Notes().front().Midi;
        for (const auto &n : Picture->Notes()) {
            Low = std::min(Low, n.Midi);
            High = std::max(High, n.Midi);
        }
        // At least an octave, the notes in its middle.
        const int Short = 12 - (High - Low + 1);
        if (Short > 0) {
            Low = std::max(0, Low - Short / 2);
            High = std::min(127, Low + 11);
            Low = High - 11;
        }
    }
    redraw();
}

void PianoRoll::Playing(int s) {
    if (s == Step) return;
    Step = s;
    redraw();
}

void PianoRoll::Selected(bool On) {
    if (On == Chosen) return;
    Chosen = On;
    redraw();
}

void PianoRoll::Area(int &ax, int &ay, int &aw, int &ah) const {
    // A frame of two pixels (one and one of gap, scaled with the label) round the notes.
    const int Edge = std::max(2, labelsize() / 6);
    ax = x() + Edge;
    ay = y() + Edge;
    aw = w() - 2 * Edge;
    // The small one's label (two lines) below its notes.
    ah = (Small ? h() - 2 * fl_height(labelfont(), labelsize()) - Edge : h()) - 2 * Edge;
}

// At least 1, because Column divides by it.
int PianoRoll::Steps() const { return Picture ? std::max(1, Picture->Steps()) : 1; }

int PianoRoll::Column(int s) const {
    int ax, ay, aw, ah;
    Area(ax, ay, aw, ah);
    // Widened before multiplying so that the product cannot overflow an int. Step Steps() lands
    // exactly on the right edge, which draw uses to close the last column.
    return ax + static_cast<int>(static_cast<long long>(s) * aw / Steps());
}

int PianoRoll::Row(int m) const {
    int ax, ay, aw, ah;
    Area(ax, ay, aw, ah);
    return ay + (High - m) * ah / (High - Low + 1);
}

void PianoRoll::draw() {
    int ax, ay, aw, ah;
    Area(ax, ay, aw, ah);
    fl_push_clip(x(), y(), w(), h());
    fl_color(parent() ? parent()->color() : FL_BACKGROUND_COLOR);
    fl_rectf(x(), y(), w(), h());
    Colour(Chosen ? NoteColour : Frame);
    const int Edge = ax - x();
    // The selected frame is nested one-pixel rectangles filling the whole edge; otherwise only the
    // outermost is drawn.
    for (int k = 0; k < (Chosen ? Edge : 1); ++k) fl_rect(ax - Edge + k, ay - Edge + k, aw + 2 * (Edge - k), ah + 2 * (Edge - k));
    Colour(Mute ? Silent : Background);
    fl_rectf(ax, ay, aw, ah);
    if (Picture) {
        const int n = Steps();
        // The player may be past the steps drawn, and then no column is lit.
        if (Step >= 0 && Step < n) {
            Colour(PlayingColumn);
            fl_rectf(Column(Step), ay, std::max(1, Column(Step + 1) - Column(Step)), ah);
        }
        if (PerBar > 0) {
            Colour(BarLine);
            for (int s = PerBar; s < n; s += PerBar) fl_yxline(Column(s), ay, ay + ah - 1);
        }
        // Notes come last so that they cover the lit column and bar lines.
        for (const Phrase::Note &Note : Picture->Notes()) {
            const int x0 = Column(Note.Step), x1 = Column(std::min(n, Note.Step + Note.Steps));
            const int y0 = Row(Note.Midi), y1 = Row(Note.Midi - 1);
            const bool Lit = !Small && Step >= Note.Step && Step < Note.Step + Note.Steps;
            Colour(Lit ? PlayingNote : Small && !Chosen ? SmallNote : NoteColour);
            // A pixel of gap to the next note and row, where there is room for it.
            fl_rectf(x0, y0, std::max(1, x1 - x0 - (x1 - x0 > 2)), std::max(1, y1 - y0 - (y1 - y0 > 2)));
        }
        if (Mute && Small) {
            fl_font(FL_HELVETICA_BOLD, labelsize());
            fl_color(fl_rgb_color(0xFF, 0x6A, 0x6A));
            fl_draw("silent", ax, ay, aw, ah, FL_ALIGN_CENTER);
        }
    }
    fl_pop_clip();
    if (Small) draw_label(x(), ay + ah + Edge, w(), y() + h() - (ay + ah + Edge), align());
}

int PianoRoll::handle(int Event) {
    if (!Small) return Fl_Widget::handle(Event);
    if (Event == FL_PUSH) {
        do_callback();
        return 1;
    }
    return Fl_Widget::handle(Event);
}
