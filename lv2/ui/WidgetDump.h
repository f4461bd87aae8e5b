// The window's widgets as the toolkit places them, written for tests that check the layout:
// when GREMMEL_UI_DUMP names a folder, each change of the window's layout or words writes
// <folder>/<X window id> anew (whole, by a rename). A line for the window, its width and
// height; then one per widget shown, in window coordinates, with its label's box as the
// toolkit measures it, the widest item of a choice, a piano roll's notes' area and rows, and
// the value it shows.
#pragma once

class Fl_Window;

namespace WidgetDump {
void Write(Fl_Window *w);
}
