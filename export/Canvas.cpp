/*
 * Keeps a picture as one flat byte array and turns it into a PNG. All drawing ends in Fill, which
 * does the clipping, so Glyph can pass blocks that lie partly or wholly outside. WritePng then
 * hands the rows to libpng from the top down.
 */
#include "export/Canvas.h"

#include <algorithm>
#include <csetjmp>
#include <png.h>

#include "export/PixelFont.h"

namespace {

struct PngFailure {
    std::jmp_buf Jump;
    std::string Message;
};

void OnPngError(png_structp Png, png_const_charp Message) {
    // The text is copied before the jump, because libpng's buffer may not outlive the call.
    PngFailure *f = static_cast<PngFailure *>(png_get_error_ptr(Png));
    f->Message = Message;
    std::longjmp(f->Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

Canvas::Canvas(int w, int h) : Width(w), Height(h), Pixels(size_t(w) * h * 3) {}

void Canvas::Fill(int x0, int y0, int x1, int y1, Rgb c) {
    // An empty, inverted or fully outside rectangle ends with x0 >= x1 or y0 >= y1, so the loops
    // do nothing.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, Width), y1 = std::min(y1, Height);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            uint8_t *p = &Pixels[(size_t(y) * Width + x) * 3];
            p[0] = c.R, p[1] = c.G, p[2] = c.B;
        }
}

void Canvas::Glyph(int x, int y, const uint8_t *Rows, int Scale, Rgb c) {
    // Bit 4 is column 0: row byte 0x11 at x = 10 and Scale 2 fills x 10 to 11 and 18 to 19.
    for (int r = 0; r < PixelFont::Height; r++)
        for (int b = 0; b < PixelFont::Width; b++)
            if (Rows[r] & (0x10 >> b)) Fill(x + b * Scale, y + r * Scale, x + (b + 1) * Scale, y + (r + 1) * Scale, c);
}

// libpng reports errors by a longjmp back here, past only its own frames.
std::string Canvas::WritePng(FILE *File) const {
    PngFailure Failure;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Failure, OnPngError, OnPngWarning);
    if (!Png) return "out of memory";
    png_infop Info = png_create_info_struct(Png);
    // Png and Info don't change after setjmp, so both still hold their values when OnPngError
    // jumps back.
    if (!Info || setjmp(Failure.Jump)) {
        png_destroy_write_struct(&Png, &Info);
        return Failure.Message.empty() ? "out of memory" : Failure.Message;
    }
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int y = 0; y < Height; y++) png_write_row(Png, const_cast<png_bytep>(&Pixels[size_t(y) * Width * 3]));
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    return std::string();
}
