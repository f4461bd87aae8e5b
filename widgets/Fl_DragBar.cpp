/*
 * Draws a bar that moves its window or its parent group along with the pointer. Type decides both
 * looks and target: 1 and below move the window, higher values the group, and 1 and 3 have ridges.
 * A push stores the distance from the target's corner to the pointer, and each drag subtracts it
 * again, so a drag relies on the push before it. The callback runs once the button is released.
 */
#include "widgets/Fl_DragBar.H"

#include <algorithm>
#include <cstring>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

Fl_DragBar::Fl_DragBar(int x, int y, int w, int h, const char *label) : Fl_Widget(x, y, w, h, label), Type(3) {}

void Fl_DragBar::draw() {
    draw_box();

    uchar r, g, b;
    Fl::get_color(color(), r, g, b);
    // The sums are clamped before the cast to uchar: 230 + 64 is 294, which would wrap to a dark
    // 38 instead of stopping at 255.
    const uchar lr = uchar(std::min(r + 64, 255)), lg = uchar(std::min(g + 64, 255)), lb = uchar(std::min(b + 64, 255));
    const uchar dr = uchar(std::max(r - 64, 0)), dg = uchar(std::max(g - 64, 0)), db = uchar(std::max(b - 64, 0));
    const bool ridged = Type == 1 || Type == 3;
    const int X = x(), Y = y(), W = w(), H = h();

    if (H < W) {
        if (ridged) {
            fl_line_style(FL_DASH, 0);
            for (int ry = Y + 4; ry < Y + H - 5; ry += 3) {
                fl_color(lr, lg, lb);
                fl_line(X + 5, ry, X + W - 5, ry);
                fl_color(dr, dg, db);
                fl_line(X + 5, ry + 1, X + W - 5, ry + 1);
            }
            fl_line_style(FL_SOLID, 0);
        }
        // The label sits on a patch of the bar's own colour so the ridges do not run through it.
        fl_color(color());
        const int chars = label() ? int(std::strlen(label())) : 0;
        // Estimates the label's width as half the label size per byte: six characters at size 14
        // give 42 pixels.
        const int m = labelsize() * chars / 2;
        const int bx = (align() & FL_ALIGN_RIGHT) ? X + W - m - 5 : X + (W - m) / 2;
        fl_rectf(bx, Y + 2, m, H - 4);
        draw_label();
    } else if (ridged) {
        fl_line_style(FL_DASH, 0);
        for (int rx = X + 4; rx < X + W - 5; rx += 3) {
            fl_color(lr, lg, lb);
            fl_line(rx, Y + 5, rx, Y + H - 5);
            fl_color(dr, dg, db);
            fl_line(rx + 1, Y + 5, rx + 1, Y + H - 5);
        }
        fl_line_style(FL_SOLID, 0);
    }
}

int Fl_DragBar::handle(int event) {
    const bool movesWindow = Type <= 1;
    // A moving window shifts the coordinates measured inside it, so it needs screen positions. A
    // group's position is relative to the window, as event_x() is.
    const int px = movesWindow ? Fl::event_x_root() : Fl::event_x();
    const int py = movesWindow ? Fl::event_y_root() : Fl::event_y();

    switch (event) {
    case FL_PUSH: {
        window()->show();
        fl_cursor(FL_CURSOR_MOVE, FL_BLACK, FL_WHITE);
        const Fl_Widget *target = movesWindow ? static_cast<Fl_Widget *>(window()) : parent();
        // Pushed at 130 with the target at 100, the offset is 30; a drag to 150 then puts the
        // target at 120.
        GrabOffsetX = px - target->x();
        GrabOffsetY = py - target->y();
        return 1;
    }
    case FL_DRAG:
        // A drag that lands the target exactly on (0, 0) moves it too: that corner is a
        // place like any other.
        if (movesWindow) {
            Fl_Window *win = window();
            win->resize(px - GrabOffsetX, py - GrabOffsetY, win->w(), win->h());
        } else {
            Fl_Group *group = parent();
            group->resize(px - GrabOffsetX, py - GrabOffsetY, group->w(), group->h());
            // Repaint around the group as well: the area it just left must not keep its image.
            if (group->parent())
                group->parent()->redraw();
            else
                window()->redraw();
        }
        return 1;
    case FL_RELEASE:
        fl_cursor(FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);
        do_callback();
        return 1;
    case FL_LEAVE:
        fl_cursor(FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);
        return 1;
    default:
        return 0;
    }
}
