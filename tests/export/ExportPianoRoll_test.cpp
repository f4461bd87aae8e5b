// The piano-roll picture: its size, where the bars go, the pattern text underneath, and
// bounded memory for long renders. Pixels are read back through libpng.
#include <gtest/gtest.h>

#include <png.h>

#include "export/PianoRoll.h"
#include "support/ExportSignal.h"

namespace {

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    bool Is(int x, int y, uint8_t r, uint8_t g, uint8_t b) const {
        const uint8_t *p = &Rgb[(size_t(y) * Width + x) * 3];
        return p[0] == r && p[1] == g && p[2] == b;
    }
};

Picture Load(const std::string &Path) {
    Picture p;
    png_image Image = {};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str())) {
        ADD_FAILURE() << Path << ": " << Image.message;
        return p;
    }
    Image.format = PNG_FORMAT_RGB;
    p.Width = int(Image.width), p.Height = int(Image.height);
    p.Rgb.resize(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, p.Rgb.data(), 0, nullptr)) ADD_FAILURE() << Image.message;
    return p;
}

// The colours of a bar, of a bar's first column and of the ellipsis.
bool IsBar(const Picture &p, int x, int y) { return p.Is(x, y, 84, 170, 224); }
bool IsBarStart(const Picture &p, int x, int y) { return p.Is(x, y, 214, 238, 255); }
bool IsEllipsis(const Picture &p, int x, int y) { return p.Is(x, y, 232, 200, 70); }

// Rows of column x in bar colour, as [first, last]; {-1, -1} when there are none.
std::pair<int, int> BarRows(const Picture &p, int x) {
    int First = -1, Last = -1;
    for (int y = 0; y < p.Height; y++)
        if (IsBar(p, x, y)) {
            if (First < 0) First = y;
            Last = y;
        }
    return {First, Last};
}

std::string Render(const ScratchDir &Dir, const SynthSignal &s, PianoRollOptions Options,
                   const std::array<std::string, 4> &Patterns = {"0", "0", "0", "0"}) {
    const std::string Path = Dir / "roll.png";
    PianoRoll Roll(Path, 1000, Options);
    std::string Error;
    EXPECT_TRUE(Roll.Ready(Error)) << Error;
    Roll.SetPatterns(Patterns);
    Feed(Roll, s, 333);
    EXPECT_TRUE(Roll.Finish(Error)) << Error;
    return Path;
}

TEST(ExportPianoRollTest, PictureHasTheAskedSize) {
    for (PianoRollOptions Size : {PianoRollOptions{640, 300}, PianoRollOptions{1200, 480},
                                  PianoRollOptions{PianoRoll::MinWidth(), PianoRoll::MinHeight()}}) {
        ScratchDir Dir;
        std::string Path = Render(Dir, MakeSignal(4000, {{0, 1000, 440.0}}), Size);
        int Status;
        std::string Said = RunCommand("identify -format '%wx%h %m' '" + Path + "'", Status);
        EXPECT_EQ(Status, 0) << Said;
        EXPECT_EQ(Said, std::to_string(Size.Width) + "x" + std::to_string(Size.Height) + " PNG");
    }
}

TEST(ExportPianoRollTest, BarsRunAcrossInTimeAndUpInPitch) {
    ScratchDir Dir;
    // Middle C for the first quarter, the C above it in the third quarter.
    Picture p = Load(Render(Dir, MakeSignal(8000, {{0, 2000, 261.626}, {4000, 6000, 523.251}}), {640, 300}));
    ASSERT_EQ(p.Width, 640);
    const int Left = 4, Plot = 632;  // the roll spans the width less a margin each side
    auto At = [&](double Fraction) { return Left + int(Fraction * Plot); };

    auto Low = BarRows(p, At(0.125)), High = BarRows(p, At(0.625));
    ASSERT_GE(Low.first, 0);
    ASSERT_GE(High.first, 0);
    EXPECT_LT(High.second, Low.first) << "the higher note is drawn higher";
    EXPECT_EQ(Low.second - Low.first, High.second - High.first) << "one row per note";
    // Twelve semitones apart, a note of range spare each side: 15 rows over the roll.
    EXPECT_NEAR(Low.first - High.first, 12.0 * (Low.second - Low.first + 2), 12.0);
    EXPECT_EQ(BarRows(p, At(0.375)).first, -1) << "nothing sounds between the notes";
    EXPECT_EQ(BarRows(p, At(0.875)).first, -1);
    // The bars end where the notes end, to the pixel.
    EXPECT_NE(BarRows(p, At(0.25) - 2).first, -1);
    EXPECT_EQ(BarRows(p, At(0.25) + 1).first, -1);
    // Each bar's first column is marked.
    EXPECT_TRUE(IsBarStart(p, Left, Low.first));
    EXPECT_TRUE(IsBarStart(p, At(0.5), High.first));
    EXPECT_FALSE(IsBarStart(p, At(0.5), Low.first));
}

TEST(ExportPianoRollTest, LongPatternStringsEndInAnEllipsis) {
    struct Case {
        std::string s;
        int Room;
        std::string Kept;
        bool Cut;
    } Cases[] = {
        {"", 5, "", false},  {"0+O.o", 5, "0+O.o", false}, {"0+O.o!", 5, "0+O.", true},
        {"0+", 1, "", true}, {"0+", 0, "", true},
    };
    for (const Case &c : Cases) {
        bool Cut = !c.Cut;
        EXPECT_EQ(PianoRoll::Fit(c.s, c.Room, Cut), c.Kept) << c.s << " in " << c.Room;
        EXPECT_EQ(Cut, c.Cut) << c.s << " in " << c.Room;
    }

    ScratchDir Dir;
    const std::string Long(5000, 'O');
    Picture p = Load(Render(Dir, MakeSignal(1000, {}), {640, 300}, {"0", Long, "O+-o", std::string(50, '.')}));
    ASSERT_EQ(p.Height, 300);
    // Four text lines of nine pixels at the bottom, pattern 1 first; the ellipsis only on line 2.
    const int TextTop = 300 - 40;
    for (int Line = 0; Line < 4; Line++) {
        bool Ellipsis = false, Text = false;
        for (int y = TextTop + 9 * Line; y < TextTop + 9 * (Line + 1); y++)
            for (int x = 0; x < p.Width; x++) {
                Ellipsis |= IsEllipsis(p, x, y);
                Text |= !p.Is(x, y, 24, 24, 30);
            }
        EXPECT_TRUE(Text) << "line " << Line + 1;
        EXPECT_EQ(Ellipsis, Line == 1) << "line " << Line + 1;
    }
}

TEST(ExportPianoRollTest, LongBusyRendersKeepABoundedGrid) {
    // A note every four samples for five million samples, as the fastest pattern plays.
    SynthSignal s = MakeSignal(0, {});
    const long long Length = 5000000;
    s.Note.resize(Length);
    s.Trig.resize(Length);
    for (long long i = 0; i < Length; i++) {
        s.Note[i] = EncodePitch((i / 4) % 2 ? 440.0 : 220.0);
        s.Trig[i] = i % 4 < 2 ? 1.0f : 0.0f;
    }
    ScratchDir Dir;
    PianoRoll Roll(Dir / "busy.png", 44100, {400, 200});
    Feed(Roll, s, 4096);
    EXPECT_LE(Roll.Grid.size(), 2u * 392);
    EXPECT_GT(Roll.Span, 1);
    std::string Error;
    ASSERT_TRUE(Roll.Finish(Error)) << Error;
    Picture p = Load(Dir / "busy.png");
    ASSERT_EQ(p.Width, 400);
    // Both notes show all the way along, the last column included.
    for (int x : {4, 200, 395}) {
        int Bars = 0;
        for (int y = 0; y < p.Height; y++) Bars += IsBar(p, x, y) || IsBarStart(p, x, y);
        EXPECT_GT(Bars, 0) << x;
    }
}

TEST(ExportPianoRollTest, BadSizesAreRefused) {
    const int W = PianoRoll::MinWidth(), H = PianoRoll::MinHeight();
    for (PianoRollOptions Size : {PianoRollOptions{W - 1, H}, PianoRollOptions{W, H - 1}, PianoRollOptions{0, 0},
                                  PianoRollOptions{-5, 300}, PianoRollOptions{16385, 300}}) {
        ScratchDir Dir;
        PianoRoll Roll(Dir / "x.png", 44100, Size);
        std::string Error;
        EXPECT_FALSE(Roll.Ready(Error));
        EXPECT_EQ(Error.find("bad picture size " + std::to_string(Size.Width) + "x" + std::to_string(Size.Height)), 0u)
            << Error;
        EXPECT_FALSE(Roll.Finish(Error));
        EXPECT_TRUE(Dir.Entries().empty());
    }
}

}  // namespace
