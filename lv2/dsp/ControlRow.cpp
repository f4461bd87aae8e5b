#include "lv2/dsp/ControlRow.h"

#include "instrument/Pace.h"
#include "instrument/Scale.h"

const float ControlRow::Defaults[gremmelPorts::PaceMode + 1] = {
    float(Scale::MinorPentatonic), 9.0f, 48.0f, 84.0f, 1.0f, 100.0f, float(Pace::DefaultBeatsPerMinute),
    float(gremmelPorts::PaceTempo)};

ControlRow::ControlRow(bool IsCv) : Cv(IsCv) {
    for (const float *&c : Control) c = &Unconnected;
}

void ControlRow::Connect(uint32_t Port, void *Data) {
    for (int k = 0; k < Watched; ++k)
        if (WatchedPort(k) == Port) Control[k] = Data ? static_cast<const float *>(Data) : &Unconnected;
}

void ControlRow::Take() {
    for (int k = 0; k < Watched; ++k) {
        Value[k] = *Control[k];
        Last[k] = Bits(Value[k]);
    }
}
