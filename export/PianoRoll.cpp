/*
 * Collects a render into a coarse time grid and draws it all at the end. Write first lets Grow
 * make room for the block, then scans it, and Change marks the notes in Grid. Grow doubles Span
 * when the columns run out, so everything that indexes Grid divides a sample position by the
 * current Span. Finish closes the open note, picks the pitch range, paints background, lines, bars
 * and text onto a Canvas in that order, and sends the PNG to the output. Bad settings are kept in
 * Problem until Ready or Finish reports them.
 */
#include "export/PianoRoll.h"

#include <algorithm>

#include "export/Canvas.h"
#include "export/PixelFont.h"

namespace {

constexpr int Advance = PixelFont::Advance, LineHeight = PixelFont::LineHeight;
constexpr int MinimumPlot = 16;  // pixels of roll, at the least, above the text

using Rgb = Canvas::Rgb;
const Rgb Background = {24, 24, 30};
const Rgb BlackKeyRow = {18, 18, 23};
const Rgb OctaveLine = {62, 62, 74};
const Rgb TimeLine = {44, 44, 54};
const Rgb Bar = {84, 170, 224};
const Rgb BarStart = {214, 238, 255};
const Rgb Text = {200, 200, 206};
const Rgb Label = {130, 130, 140};
const Rgb Dim = {110, 110, 120};
const Rgb NoteOn = {110, 190, 240};
const Rgb NoteOff = {232, 150, 80};
const Rgb Ellipsis = {232, 200, 70};

// The picture's geometry: the font grows with large pictures so the text stays legible.
struct Layout {
    int Scale, Margin, TextHeight, PlotX, PlotY, PlotW, PlotH;
    // At 1200x480 the scale is 2, the margin 8 and the text block 80 high, which leaves a plot of
    // 1184x384.
    Layout(int Width, int Height) {
        Scale = Width >= 1000 && Height >= 400 ? 2 : 1;
        Margin = 4 * Scale;
        TextHeight = 4 * LineHeight * Scale + Margin;
        PlotX = Margin;
        PlotY = Margin;
        PlotW = Width - 2 * Margin;
        PlotH = Height - TextHeight - 2 * Margin;
    }
    // How many characters fit between the margins: 1184 / 12 = 98 at the default size.
    int Room(int Width) const { return (Width - 2 * Margin) / (Advance * Scale); }
};

Rgb SymbolColour(char c) {
    switch (c) {
    case 'O':
        return NoteOn;
    case 'o':
        return NoteOff;
    case '.':
        return Dim;
    default:
        return c >= '0' && c <= '9' ? Dim : Text;
    }
}

bool BlackKey(int Note) {
    int k = Note % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

// Valid for n from 0 to 127: note 69 is bit 5 of word 1.
bool Has(const uint64_t *Set, int n) { return (Set[n >> 6] >> (n & 63)) & 1; }
void Add(uint64_t *Set, int n) { Set[n >> 6] |= uint64_t(1) << (n & 63); }

}  // namespace

// A zero-sized Layout is used just for its scale 1 margins and text height; the minimum comes to
// 80x64.
int PianoRoll::MinWidth() { return 2 * Layout(0, 0).Margin + 12 * Advance; }

int PianoRoll::MinHeight() {
    Layout l(0, 0);
    return l.TextHeight + 2 * l.Margin + MinimumPlot;
}

// With Room 5, "abcdefg" gives "abcd" and leaves the fifth cell to the ellipsis.
std::string PianoRoll::Fit(const std::string &s, int Room, bool &Cut) {
    Cut = int(s.size()) > Room;
    if (!Cut) return s;
    return Room > 1 ? s.substr(0, Room - 1) : std::string();
}

PianoRoll::PianoRoll(const std::string &Path, int Rate, const PianoRollOptions &o)
    : Out(Path), SampleRate(Rate), Options(o) {
    Notes.KeepSilent = false;
    if (Options.Width < MinWidth() || Options.Height < MinHeight() || Options.Width > 16384 || Options.Height > 16384) {
        Problem = "bad picture size " + std::to_string(Options.Width) + "x" + std::to_string(Options.Height) + " (" +
                  std::to_string(MinWidth()) + "x" + std::to_string(MinHeight()) + " to 16384x16384)";
        return;
    }
    if (SampleRate <= 0) {
        Problem = "bad sample rate " + std::to_string(SampleRate) + " for '" + Path + "'";
        return;
    }
    // This capacity is the limit that Grow works to; as Grow keeps the size within it, Grid isn't
    // reallocated later.
    Grid.reserve(2 * size_t(Layout(Options.Width, Options.Height).PlotW));
}

PianoRoll::~PianoRoll() = default;

void PianoRoll::SetPatterns(const std::array<std::string, 4> &Strings) { Patterns = Strings; }

bool PianoRoll::Ready(std::string &Error) const {
    if (!Problem.empty()) {
        Error = Problem;
        return false;
    }
    return Out.Ready(Error);
}

void PianoRoll::Grow(long long Samples) {
    size_t Capacity = Grid.capacity();
    while (size_t((Samples + Span - 1) / Span) > Capacity) {
        size_t Half = (Grid.size() + 1) / 2;
        // Merging in place works because Grid[i] is written after columns 2i and 2i + 1 are read.
        // With room for 4 columns and Span 1, growing to 6 samples merges 4 columns into 2, sets
        // Span to 2 and ends with 3 columns. An odd last column is carried over alone.
        for (size_t i = 0; i < Half; i++) {
            Column c = Grid[2 * i];
            if (2 * i + 1 < Grid.size()) {
                const Column &d = Grid[2 * i + 1];
                for (int w = 0; w < 2; w++) c.Sounding[w] |= d.Sounding[w], c.Onsets[w] |= d.Onsets[w];
            }
            Grid[i] = c;
        }
        Grid.resize(Half);
        Span *= 2;
    }
    Grid.resize(size_t((Samples + Span - 1) / Span));
}

void PianoRoll::Change(const NoteChange &n) {
    if (n.On) {
        // Kept in samples, not columns, because Span may double before the note ends.
        NoteStart = n.Sample;
        Add(Grid[n.Sample / Span].Onsets, n.Note);
    } else {
        // The end is exclusive: with Span 4, a note from sample 5 to 12 marks columns 1 and 2, not
        // 3.
        for (long long c = NoteStart / Span; c <= (n.Sample - 1) / Span; c++) Add(Grid[c].Sounding, n.Note);
    }
}

void PianoRoll::Write(const float *noteOut, const float *trigOut, int n) {
    if (Finished || !Problem.empty() || n <= 0) return;
    // Must precede the scan, since Change indexes Grid without a bounds check.
    Grow(Notes.Position + n);
    Notes.Scan(noteOut, trigOut, n, [this](const NoteChange &c) { Change(c); });
}

bool PianoRoll::Finish(std::string &Error) {
    if (!Problem.empty() || Finished) {
        Out.Fail(Problem.empty() ? "'" + Out.Path + "' was already written" : Problem);
        Finished = true;
        return Out.Commit(Error);
    }
    Finished = true;
    // Bars are marked only when a note ends, so one still sounding needs this to get its bar.
    Notes.End([this](const NoteChange &c) { Change(c); });

    const int W = Options.Width, H = Options.Height;
    Layout l(W, H);
    Canvas c(W, H);
    c.Fill(0, 0, W, H, Background);

    // The pitch range: the notes played, a note to spare each way, an octave at the least.
    uint64_t Used[2] = {0, 0};
    for (const Column &g : Grid)
        for (int w = 0; w < 2; w++) Used[w] |= g.Sounding[w] | g.Onsets[w];
    int Low = 128, High = -1;
    for (int n = 0; n < 128; n++)
        if (Has(Used, n)) Low = std::min(Low, n), High = std::max(High, n);
    if (High < 0) Low = 60, High = 71;
    Low = std::max(0, Low - 1), High = std::min(127, High + 1);
    // Widens down and up in turn until there are 12 rows: a lone note 60 starts as 59 to 61 and
    // ends as 54 to 65. At 0 or 127 only the other side moves.
    while (High - Low + 1 < 12) {
        if (Low > 0) Low--;
        if (High - Low + 1 < 12 && High < 127) High++;
    }
    const int Rows = High - Low + 1;
    auto RowTop = [&](int Note) { return l.PlotY + int((long long)(High - Note) * l.PlotH / Rows); };

    // RowTop(n - 1) is the bottom of row n, so rows meet without gaps or overlaps even when PlotH
    // doesn't divide evenly.
    for (int n = Low; n <= High; n++) {
        if (BlackKey(n)) c.Fill(l.PlotX, RowTop(n), l.PlotX + l.PlotW, RowTop(n - 1), BlackKeyRow);
        if (n % 12 == 0) c.Fill(l.PlotX, RowTop(n - 1) - 1, l.PlotX + l.PlotW, RowTop(n - 1), OctaveLine);
    }

    const long long Total = Notes.Position;
    if (Total > 0) {
        // Time lines at the first of these steps (in seconds) that leaves them 40 pixels apart.
        static const long long Steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600, 7200, 36000};
        // For 60 seconds on 1184 pixels, 2 seconds would be 39.5 pixels, so 5 is taken. If even
        // the longest step is too narrow, no lines are drawn.
        long long Step = 0;
        for (long long s : Steps)
            if (s * SampleRate * l.PlotW >= 40 * Total) {
                Step = s;
                break;
            }
        if (Step)
            for (long long t = Step * SampleRate; t < Total; t += Step * SampleRate) {
                int x = l.PlotX + int(t * l.PlotW / Total);
                c.Fill(x, l.PlotY, x + 1, l.PlotY + l.PlotH, TimeLine);
            }
        for (int x = 0; x < l.PlotW; x++) {
            // Pixel x covers samples a up to b. When the render has fewer samples than the plot
            // has pixels, b can equal a, and the max below still picks sample a's column.
            long long a = x * Total / l.PlotW, b = (x + 1) * Total / l.PlotW;
            long long First = a / Span, Last = std::max(a, b - 1) / Span;
            Column Here;
            for (long long g = First; g <= Last && g < (long long)Grid.size(); g++)
                for (int w = 0; w < 2; w++)
                    Here.Sounding[w] |= Grid[g].Sounding[w], Here.Onsets[w] |= Grid[g].Onsets[w];
            for (int n = Low; n <= High; n++) {
                // An onset wins over a sounding bar, so repeated notes of one pitch stay
                // distinguishable.
                bool Start = Has(Here.Onsets, n);
                if (!Start && !Has(Here.Sounding, n)) continue;
                int Top = RowTop(n), Bottom = RowTop(n - 1);
                // Thinner rows keep their full height, or the bars would nearly vanish.
                if (Bottom - Top >= 3) Bottom--;  // a gap between neighbouring rows
                c.Fill(l.PlotX + x, Top, l.PlotX + x + 1, Bottom, Start ? BarStart : Bar);
            }
        }
    }

    // The four pattern strings, each behind its number.
    const int s = l.Scale, Room = l.Room(W) - 2;
    for (int p = 0; p < 4; p++) {
        int x = l.Margin, y = H - l.TextHeight + p * LineHeight * s;
        c.Glyph(x, y, PixelFont::Glyph('1' + p), s, Label);
        // The number and a blank take two cells, the same two taken off Room.
        x += 2 * Advance * s;
        bool Cut;
        for (char ch : Fit(Patterns[p], Room, Cut)) {
            c.Glyph(x, y, PixelFont::Glyph(static_cast<unsigned char>(ch)), s, SymbolColour(ch));
            x += Advance * s;
        }
        // x already stands at the cell that Fit left free.
        if (Cut) c.Glyph(x, y, PixelFont::Ellipsis, s, Ellipsis);
    }

    if (FILE *File = Out.Stream()) {
        std::string Why = c.WritePng(File);
        if (!Why.empty()) Out.Fail("cannot write '" + Out.Path + "': " + Why);
    }
    return Out.Commit(Error);
}
