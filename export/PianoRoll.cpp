#include "export/PianoRoll.h"

#include <algorithm>
#include <csetjmp>
#include <png.h>

namespace {

// A 5 x 7 font for the printable ASCII characters, one byte per row, bit 4 leftmost.
const uint8_t Font[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // '!'
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // '"'
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},  // '#'
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04},  // '$'
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // '%'
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D},  // '&'
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // "'"
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // '('
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // ')'
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00},  // '*'
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // '+'
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08},  // ','
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // '.'
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // '/'
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // '0'
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // '1'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // '2'
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // '3'
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // '4'
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // '5'
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // '6'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // '7'
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // '8'
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // '9'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // ':'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},  // ';'
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02},  // '<'
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // '='
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},  // '>'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // '?'
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E},  // '@'
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // 'A'
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // 'B'
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // 'C'
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // 'D'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // 'E'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // 'F'
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // 'G'
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // 'H'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 'I'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // 'J'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // 'L'
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // 'M'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // 'N'
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // 'O'
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // 'P'
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // 'Q'
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // 'R'
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // 'S'
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // 'T'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // 'U'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // 'V'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // 'W'
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // 'X'
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // 'Y'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // 'Z'
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // '['
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00},  // '\\'
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // ']'
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00},  // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // '_'
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // '`'
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // 'a'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},  // 'b'
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // 'c'
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // 'd'
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // 'e'
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // 'f'
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 'g'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // 'h'
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // 'i'
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // 'j'
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // 'k'
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 'l'
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // 'm'
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // 'n'
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // 'o'
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // 'p'
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},  // 'q'
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // 'r'
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},  // 's'
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // 't'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // 'u'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // 'v'
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // 'w'
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // 'x'
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 'y'
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // 'z'
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // '|'
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // '}'
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // '~'
};
const uint8_t EllipsisGlyph[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15};
const uint8_t UnknownGlyph[7] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

constexpr int GlyphWidth = 5, GlyphHeight = 7, Advance = 6, LineHeight = 9;
constexpr int MinimumPlot = 16;  // pixels of roll, at the least, above the text

struct Rgb {
    uint8_t R, G, B;
};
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
    Layout(int Width, int Height) {
        Scale = Width >= 1000 && Height >= 400 ? 2 : 1;
        Margin = 4 * Scale;
        TextHeight = 4 * LineHeight * Scale + Margin;
        PlotX = Margin;
        PlotY = Margin;
        PlotW = Width - 2 * Margin;
        PlotH = Height - TextHeight - 2 * Margin;
    }
    int Room(int Width) const { return (Width - 2 * Margin) / (Advance * Scale); }
};

class Canvas {
public:
    Canvas(int w, int h) : Width(w), Height(h), Pixels(size_t(w) * h * 3) {}
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {  // [x0, x1) x [y0, y1), clipped
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, Width), y1 = std::min(y1, Height);
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                uint8_t *p = &Pixels[(size_t(y) * Width + x) * 3];
                p[0] = c.R, p[1] = c.G, p[2] = c.B;
            }
    }
    void Glyph(int x, int y, const uint8_t *Rows, int Scale, Rgb c) {
        for (int r = 0; r < GlyphHeight; r++)
            for (int b = 0; b < GlyphWidth; b++)
                if (Rows[r] & (0x10 >> b))
                    Fill(x + b * Scale, y + r * Scale, x + (b + 1) * Scale, y + (r + 1) * Scale, c);
    }
    int Width, Height;
    std::vector<uint8_t> Pixels;  // RGB, row by row from the top
};

const uint8_t *GlyphOf(unsigned char c) {
    return c >= 32 && c < 127 ? Font[c - 32] : UnknownGlyph;
}

Rgb SymbolColour(char c) {
    switch (c) {
    case 'O': return NoteOn;
    case 'o': return NoteOff;
    case '.': return Dim;
    default: return c >= '0' && c <= '9' ? Dim : Text;
    }
}

bool BlackKey(int Note) {
    int k = Note % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

bool Has(const uint64_t *Set, int n) { return (Set[n >> 6] >> (n & 63)) & 1; }
void Add(uint64_t *Set, int n) { Set[n >> 6] |= uint64_t(1) << (n & 63); }

struct PngFailure {
    std::jmp_buf Jump;
    std::string Message;
};

void OnPngError(png_structp Png, png_const_charp Message) {
    PngFailure *f = static_cast<PngFailure *>(png_get_error_ptr(Png));
    f->Message = Message;
    std::longjmp(f->Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Writes the canvas as an 8-bit RGB PNG; empty on success, libpng's reason otherwise.
// Kept apart from anything with a destructor, since libpng's errors longjmp out.
std::string WritePng(FILE *File, const Canvas &c) {
    PngFailure Failure;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Failure, OnPngError, OnPngWarning);
    if (!Png) return "out of memory";
    png_infop Info = png_create_info_struct(Png);
    if (!Info || setjmp(Failure.Jump)) {
        png_destroy_write_struct(&Png, &Info);
        return Failure.Message.empty() ? "out of memory" : Failure.Message;
    }
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, c.Width, c.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int y = 0; y < c.Height; y++)
        png_write_row(Png, const_cast<png_bytep>(&c.Pixels[size_t(y) * c.Width * 3]));
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    return std::string();
}

}  // namespace

int PianoRoll::MinWidth() { return 2 * Layout(0, 0).Margin + 12 * Advance; }

int PianoRoll::MinHeight() {
    Layout l(0, 0);
    return l.TextHeight + 2 * l.Margin + MinimumPlot;
}

std::string PianoRoll::Fit(const std::string &s, int Room, bool &Cut) {
    Cut = int(s.size()) > Room;
    if (!Cut) return s;
    return Room > 1 ? s.substr(0, Room - 1) : std::string();
}

PianoRoll::PianoRoll(const std::string &Path, int Rate, const PianoRollOptions &o)
    : Out(Path), SampleRate(Rate), Options(o) {
    Notes.KeepSilent = false;
    if (Options.Width < MinWidth() || Options.Height < MinHeight() || Options.Width > 16384 ||
        Options.Height > 16384) {
        Problem = "bad picture size " + std::to_string(Options.Width) + "x" + std::to_string(Options.Height) +
                  " (" + std::to_string(MinWidth()) + "x" + std::to_string(MinHeight()) + " to 16384x16384)";
        return;
    }
    if (SampleRate <= 0) {
        Problem = "bad sample rate " + std::to_string(SampleRate) + " for '" + Path + "'";
        return;
    }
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
        NoteStart = n.Sample;
        Add(Grid[n.Sample / Span].Onsets, n.Note);
    } else {
        for (long long c = NoteStart / Span; c <= (n.Sample - 1) / Span; c++) Add(Grid[c].Sounding, n.Note);
    }
}

void PianoRoll::Write(const float *noteOut, const float *trigOut, int n) {
    if (Finished || !Problem.empty() || n <= 0) return;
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
    while (High - Low + 1 < 12) {
        if (Low > 0) Low--;
        if (High - Low + 1 < 12 && High < 127) High++;
    }
    const int Rows = High - Low + 1;
    auto RowTop = [&](int Note) { return l.PlotY + int((long long)(High - Note) * l.PlotH / Rows); };

    for (int n = Low; n <= High; n++) {
        if (BlackKey(n)) c.Fill(l.PlotX, RowTop(n), l.PlotX + l.PlotW, RowTop(n - 1), BlackKeyRow);
        if (n % 12 == 0) c.Fill(l.PlotX, RowTop(n - 1) - 1, l.PlotX + l.PlotW, RowTop(n - 1), OctaveLine);
    }

    const long long Total = Notes.Position;
    if (Total > 0) {
        // Time lines at the first of these steps (in seconds) that leaves them 40 pixels apart.
        static const long long Steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600, 7200, 36000};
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
            long long a = x * Total / l.PlotW, b = (x + 1) * Total / l.PlotW;
            long long First = a / Span, Last = std::max(a, b - 1) / Span;
            Column Here;
            for (long long g = First; g <= Last && g < (long long)Grid.size(); g++)
                for (int w = 0; w < 2; w++) Here.Sounding[w] |= Grid[g].Sounding[w], Here.Onsets[w] |= Grid[g].Onsets[w];
            for (int n = Low; n <= High; n++) {
                bool Start = Has(Here.Onsets, n);
                if (!Start && !Has(Here.Sounding, n)) continue;
                int Top = RowTop(n), Bottom = RowTop(n - 1);
                if (Bottom - Top >= 3) Bottom--;  // a gap between neighbouring rows
                c.Fill(l.PlotX + x, Top, l.PlotX + x + 1, Bottom, Start ? BarStart : Bar);
            }
        }
    }

    // The four pattern strings, each behind its number.
    const int s = l.Scale, Room = l.Room(W) - 2;
    for (int p = 0; p < 4; p++) {
        int x = l.Margin, y = H - l.TextHeight + p * LineHeight * s;
        c.Glyph(x, y, GlyphOf('1' + p), s, Label);
        x += 2 * Advance * s;
        bool Cut;
        for (char ch : Fit(Patterns[p], Room, Cut)) {
            c.Glyph(x, y, GlyphOf(static_cast<unsigned char>(ch)), s, SymbolColour(ch));
            x += Advance * s;
        }
        if (Cut) c.Glyph(x, y, EllipsisGlyph, s, Ellipsis);
    }

    if (FILE *File = Out.Stream()) {
        std::string Why = WritePng(File, c);
        if (!Why.empty()) Out.Fail("cannot write '" + Out.Path + "': " + Why);
    }
    return Out.Commit(Error);
}
