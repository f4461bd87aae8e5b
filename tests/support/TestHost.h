// The host record tests hand a module: every field set, as the stand-alone harness sets
// them, with the block length and sample rate a test asks for. The caller owns it and
// keeps it alive as long as the module that was initialised with it.
#pragma once

#include "framework/TavrinPlugin.h"

inline HostInfo TestHost(int BufferSize = 256, int SampleRate = 44100) {
    HostInfo h;
    h.BufferSize = BufferSize;
    h.Reserved1 = 0;
    h.Reserved2 = 0;
    h.SampleRate = SampleRate;
    h.OutputDevice = "/dev/dsp";
    h.MidiDevice = "/dev/midi";
    h.Reserved3 = 1;
    h.Reserved4 = 100;
    return h;
}
