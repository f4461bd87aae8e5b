/*
 * Keeps the host's buffer pointers by port; a null makes a port unconnected again.
 */
#include "lv2/dsp/CvPorts.h"

#include "lv2/shared/gremmelPorts.h"

void CvPorts::Connect(uint32_t Port, void *Data) {
    switch (Port) {
    case gremmelPorts::NoteIn:
        NoteInPort = static_cast<const float *>(Data);
        break;
    case gremmelPorts::TriggerIn:
        TriggerInPort = static_cast<const float *>(Data);
        break;
    case gremmelPorts::NoteOut:
        NoteOutPort = static_cast<float *>(Data);
        break;
    case gremmelPorts::TriggerOut:
        TriggerOutPort = static_cast<float *>(Data);
        break;
    case gremmelPorts::PitchOut:
        PitchOutPort = static_cast<float *>(Data);
        break;
    default:
        break;
    }
    // Worked out anew on each call, so disconnecting one output sends Fill back to filling port by
    // port.
    All = NoteOutPort && TriggerOutPort && PitchOutPort;
}
