#!/usr/bin/env python3
"""Draws the module's icon, a small branching plant against an evening sky, and writes it
as an XPM array of exactly 35 x 36 pixels, 157 colours and 2 characters per pixel to
module/gremmelIcon.cpp. Deterministic: the same script always writes the same bytes.

    python3 scripts/make_icon.py            # rewrites module/gremmelIcon.cpp
"""
import math
import os
import sys

W, H = 35, 36
COLOURS = 157
SS = 4  # supersampling per axis, for soft edges (and so enough shades to choose from)
CW, CH = W * SS, H * SS


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def noise(x, y):
    """A fixed hash in [0, 1), for texture without a random source."""
    n = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def background():
    img = []
    ground = 31.0 * SS
    for y in range(CH):
        row = []
        for x in range(CW):
            if y < ground:
                t = y / ground
                c = lerp((22, 28, 70), (120, 96, 150), t)
                # a low sun glowing on the right
                d = math.hypot(x - 28.5 * SS, y - 24.0 * SS) / (14.0 * SS)
                glow = max(0.0, 1.0 - d) ** 2
                c = lerp(c, (250, 200, 120), glow * 0.8)
            else:
                t = (y - ground) / (CH - ground)
                c = lerp((110, 78, 44), (52, 34, 20), t)
                c = lerp(c, (30, 20, 10), noise(x // 2, y // 2) * 0.35)
            row.append(c)
        img.append(row)
    return img


def blend(img, x, y, colour, alpha):
    if 0 <= x < CW and 0 <= y < CH and alpha > 0:
        img[y][x] = lerp(img[y][x], colour, min(1.0, alpha))


def segment(img, x0, y0, x1, y1, width, c0, c1):
    """A thick line with rounded ends, its colour running from c0 to c1."""
    minx, maxx = int(min(x0, x1) - width - 2), int(max(x0, x1) + width + 2)
    miny, maxy = int(min(y0, y1) - width - 2), int(max(y0, y1) + width + 2)
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1.0
    for y in range(miny, maxy + 1):
        for x in range(minx, maxx + 1):
            px, py = x + 0.5, y + 0.5
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / ll))
            d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
            if d < width:
                shade = 1.0 - 0.35 * (d / width)
                c = lerp(c0, c1, t)
                blend(img, x, y, tuple(v * shade for v in c), 1.0)


def leaf(img, cx, cy, r):
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r
            if d < 1.0:
                # lit from the upper left
                lx = (x + 0.5 - cx + r * 0.4) / r
                ly = (y + 0.5 - cy + r * 0.4) / r
                light = max(0.0, 1.0 - math.hypot(lx, ly))
                c = lerp((40, 110, 40), (170, 235, 110), light)
                blend(img, x, y, c, 1.0)


def plant(img):
    stem_dark, stem_tip = (92, 62, 30), (70, 150, 54)
    leaves = []

    def branch(x, y, angle, length, width, depth, t0):
        x1 = x + math.cos(angle) * length
        y1 = y - math.sin(angle) * length
        t1 = min(1.0, t0 + 0.22)
        segment(img, x, y, x1, y1, width, lerp(stem_dark, stem_tip, t0), lerp(stem_dark, stem_tip, t1))
        if depth == 0:
            leaves.append((x1, y1, 1.7 * SS))
            return
        spread = 0.52 + 0.06 * depth
        branch(x1, y1, angle + spread, length * 0.72, width * 0.7, depth - 1, t1)
        branch(x1, y1, angle - spread * 0.85, length * 0.68, width * 0.7, depth - 1, t1)
        if depth % 2 == 0:
            branch(x1, y1, angle + 0.08, length * 0.55, width * 0.6, depth - 2, t1)

    branch(16.5 * SS, 32.0 * SS, math.pi / 2 + 0.05, 8.5 * SS, 1.3 * SS, 4, 0.0)
    for cx, cy, r in leaves:
        leaf(img, cx, cy, r)


def downsample(img):
    out = []
    for y in range(H):
        row = []
        for x in range(W):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = img[y * SS + sy][x * SS + sx]
                    for i in range(3):
                        acc[i] += c[i]
            row.append(tuple(int(round(v / (SS * SS))) for v in acc))
        out.append(row)
    return out


def median_cut(pixels, count):
    """Splits the pixels' colours into exactly `count` non-empty boxes; every box ends up
    used by at least one pixel, so every colour of the palette appears in the picture."""
    boxes = [list(pixels)]
    while len(boxes) < count:
        best, axis, spread = None, 0, -1
        for i, b in enumerate(boxes):
            if len(set(b)) < 2:
                continue
            for a in range(3):
                vals = [p[a] for p in b]
                s = max(vals) - min(vals)
                if s > spread:
                    best, axis, spread = i, a, s
        if best is None:
            sys.exit("make_icon.py: the picture has fewer than %d colours" % count)
        b = sorted(boxes.pop(best), key=lambda p: (p[axis], p))
        distinct = sorted(set(p[axis] for p in b))
        # split between two distinct values nearest the median, so both halves are non-empty
        mid = b[len(b) // 2][axis]
        cut = mid if mid != distinct[0] else distinct[1]
        lo = [p for p in b if p[axis] < cut]
        hi = [p for p in b if p[axis] >= cut]
        boxes += [lo, hi]
    return boxes


def main():
    img = background()
    plant(img)
    small = downsample(img)
    pixels = [p for row in small for p in row]
    boxes = median_cut(pixels, COLOURS)

    palette, index = [], {}
    for b in boxes:
        mean = tuple(int(round(sum(p[i] for p in b) / len(b))) for i in range(3))
        # keep the palette entries distinct: two boxes can average to the same colour
        step = 0
        while mean in palette:
            step += 1
            delta = (step + 1) // 2 * (1 if step % 2 else -1)
            mean = (mean[0], mean[1], max(0, min(255, mean[2] + delta)))
        palette.append(mean)
        for p in set(b):
            index[p] = len(palette) - 1

    chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    codes = [chars[i // len(chars)] + chars[i % len(chars)] for i in range(COLOURS)]

    lines = ['"%d %d %d 2",' % (W, H, COLOURS)]
    lines += ['"%s c #%02X%02X%02X",' % (codes[i], *c) for i, c in enumerate(palette)]
    lines += ['"%s",' % "".join(codes[index[p]] for p in row) for row in small]

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "module", "gremmelIcon.cpp"), "w") as f:
        f.write("// Written by scripts/make_icon.py: a branching plant, %d x %d pixels, %d colours.\n"
                % (W, H, COLOURS))
        f.write('#include "module/gremmelIcon.h"\n\n')
        f.write("const char *gremmelIcon[gremmelIconLines] = {\n")
        f.write("\n".join(lines))
        f.write("\n};\n")


if __name__ == "__main__":
    main()
