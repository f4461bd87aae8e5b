// A 5 x 7 pixel font for the printable ASCII characters, for text drawn on a Canvas
// (the piano roll's pattern strings). Each glyph is seven rows of one byte, bit 4 the
// leftmost pixel.
#pragma once

#include <cstdint>

class PixelFont {
public:
    static constexpr int Width = 5, Height = 7;
    static constexpr int Advance = 6;     // pixels from one character to the next
    static constexpr int LineHeight = 9;  // pixels from one line to the next

    // The glyph of c; a hollow box for characters outside printable ASCII.
    static const uint8_t *Glyph(unsigned char c);
    // Three dots on the baseline, one character wide.
    static const uint8_t Ellipsis[Height];
};
