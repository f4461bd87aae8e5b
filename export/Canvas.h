// An RGB picture in memory that the piano roll draws on: filled rectangles and PixelFont
// glyphs, clipped to the picture, and written out as a PNG. Owns its pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Canvas {
public:
    struct Rgb {
        uint8_t R, G, B;
    };

    Canvas(int Width, int Height);
    // Fills [x0, x1) x [y0, y1), clipped to the picture.
    void Fill(int x0, int y0, int x1, int y1, Rgb c);
    // Draws a PixelFont glyph with its top left corner at (x, y), each pixel Scale wide.
    void Glyph(int x, int y, const uint8_t *Rows, int Scale, Rgb c);
    // Writes the picture to File as an 8-bit RGB PNG; empty on success, libpng's reason
    // otherwise.
    std::string WritePng(FILE *File) const;

    int Width, Height;
    std::vector<uint8_t> Pixels;  // RGB, row by row from the top
};
