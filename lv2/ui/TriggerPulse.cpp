/*
 * Moves one level per call: a 1 falls to 0 before the next counted press raises it.
 */
#include "lv2/ui/TriggerPulse.h"

bool TriggerPulse::Next(Clock::time_point Now, float &Value) {
    if (Now - Since < HoldTime) return false;
    if (High) {
        High = false;
    } else if (Pending > 0) {
        --Pending;
        High = true;
    } else {
        return false;
    }
    Since = Now;
    Value = High ? 1.0f : 0.0f;
    return true;
}
