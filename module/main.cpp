// The stand-alone harness: one gremmel module with a fixed host description and its
// window, processing blocks as fast as they come until the window is hidden. It starts by
// saying how to take a command back.
#include <cstdio>
#include <new>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "framework/TavrinPluginGUI.h"
#include "module/gremmel.h"

int main() {
    Fl::visual(FL_DOUBLE);

    HostInfo *Info = new HostInfo;
    Info->BufferSize = 256;
    // Nothing reads the reserved fields; they are set so no byte of the record is undefined.
    Info->Reserved1 = 0;
    Info->Reserved2 = 0;
    Info->SampleRate = 44100;
    Info->OutputDevice = "/dev/dsp";
    Info->MidiDevice = "/dev/midi";
    Info->Reserved3 = 1;
    Info->Reserved4 = 100;

    gremmel *Module = new gremmel;
    Module->Initialise(Info);
    Module->CreateGUI()->show();
    std::puts("gremmel: Ctrl+Z undoes the last \"+\", \"E\" or \"@\"; "
              "Ctrl+Shift+Z or Ctrl+Y redoes it");
    std::fflush(stdout);

    for (;;) {
        // A command that runs out of memory (a pattern grown too long) is abandoned; the
        // module and its window carry on with what they had.
        try {
            if (!Fl::check()) break;
            Module->Execute();
        } catch (const std::bad_alloc &) {
            std::fputs("gremmel: out of memory, the last command was abandoned\n", stderr);
        }
    }

    delete Module;
    delete Info;
    return 1;
}
