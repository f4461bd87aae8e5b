// The module's icon for the host: an XPM image of 35 x 36 pixels in 157 colours, two
// characters per pixel, as the usual array of strings (the size line, the colour lines,
// the pixel rows). Static and never freed. Written by scripts/make_icon.py.
#pragma once

constexpr int gremmelIconLines = 1 + 157 + 36;

extern const char *gremmelIcon[gremmelIconLines];
