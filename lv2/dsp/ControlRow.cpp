/*
 * Points each control at the host's buffer or the shared NaN, and records the row's values with
 * the bits the next block compares.
 */
#include "lv2/dsp/ControlRow.h"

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
