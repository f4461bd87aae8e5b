// A host transport rolling from bar 0, beat 0 in 4/4 at Bpm, sent as hosts send a position
// (Ardour's and jalv's types) at the first frame of the next block of a lilv test host.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/time/time.h>

#include "support/LilvHost.h"

inline void Rolling(LilvHost &h, double Bpm) {
    auto u = [](const char *Uri) { return LilvHost::Map(Uri); };
    h.AddObject(0, u(LV2_TIME__Position),
                {{u(LV2_TIME__frame), u(LV2_ATOM__Long), 0},
                 {u(LV2_TIME__speed), u(LV2_ATOM__Float), 1},
                 {u(LV2_TIME__bar), u(LV2_ATOM__Long), 0},
                 {u(LV2_TIME__barBeat), u(LV2_ATOM__Float), 0},
                 {u(LV2_TIME__beatUnit), u(LV2_ATOM__Int), 4},
                 {u(LV2_TIME__beatsPerBar), u(LV2_ATOM__Float), 4},
                 {u(LV2_TIME__beatsPerMinute), u(LV2_ATOM__Float), Bpm}});
}
