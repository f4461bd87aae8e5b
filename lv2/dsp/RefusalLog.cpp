/*
 * Turns a refusal's reason into one line on the host's log: the constructor maps the two message
 * types once, and Say() picks a type and one of three wordings.
 */
#include "lv2/dsp/RefusalLog.h"

RefusalLog::RefusalLog(const LV2_Log_Log *HostLog, const LV2_URID_Map *Map) : Log(Map ? HostLog : nullptr) {
    if (!Log) return;
    Warning = Map->map(Map->handle, LV2_LOG__Warning);
    Error = Map->map(Map->handle, LV2_LOG__Error);
}

void RefusalLog::Say(Refusal::Reason Why, const char *What, uint32_t Times) const {
    if (!Log) return;
    const LV2_URID Type = Why == Refusal::OutOfMemory || Why == Refusal::StateOutOfMemory ? Error : Warning;
    // What is named for these two reasons only; otherwise a Times of 3 prints "(3 times)", while 0
    // and 1 give the plain line.
    if (What && (Why == Refusal::OutOfMemory || Why == Refusal::ShortOfRule))
        Log->printf(Log->handle, Type, "gremmel: %s (%s): %s\n", Refusal::Text(Why), What, Refusal::Detail(Why));
    else if (Times > 1)
        Log->printf(Log->handle, Type, "gremmel: %s (%u times): %s\n", Refusal::Text(Why), Times, Refusal::Detail(Why));
    else
        Log->printf(Log->handle, Type, "gremmel: %s: %s\n", Refusal::Text(Why), Refusal::Detail(Why));
}
