// The refusals where the host's log hears them: a command refused or short of the rule, a
// state refused, a queue found full, each with its reason's words. Without a log (or a map
// for its types) nothing is said. Off the audio thread only: the log may not be called from
// run(). Borrows the host's log.
#pragma once

#include <cstdint>

#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include "instrument/Refusal.h"

class RefusalLog {
public:
    RefusalLog(const LV2_Log_Log *Log, const LV2_URID_Map *Map);
    // What: the command or the instance refused, or null; Times: how many refusals it stands for.
    void Say(Refusal::Reason Why, const char *What, uint32_t Times = 0) const;

private:
    const LV2_Log_Log *Log;
    LV2_URID Warning = 0, Error = 0;
};
