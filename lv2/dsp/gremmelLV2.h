// One instance of either gremmel LV2 plug-in: the module's engine driven by the host's
// ports. The CV plug-in carries the module's four signals; both read MIDI notes as
// triggers, send the notes played as MIDI, play the note pointer in a scale and range,
// step at a tempo of their own, the module's Speed or the host's beat grid, and talk to
// the UI on "notify". This class wires the parts, each with one job (the control row, the
// step source, MIDI input, note output, the CV ports, the UI notify), and runs the block
// loop; who holds the patterns when (commands in the worker, restores, save) is the
// exchange's. The C entry points are in gremmelEntry.cpp. The instance owns its parts and
// its exchange, and so its engines; the port buffers and the URID map belong to the host.
//
// Threads: run() and everything it calls are the audio side and never allocate, lock or
// wait, but for a host without a worker, whose commands run inside run() (the patterns a
// move of scale or range makes play or fall silent are then judged by the next command).
#pragma once

#include <cstdint>

#include <lv2/log/log.h>
#include <lv2/worker/worker.h>

#include "instrument/Scale.h"
#include "lv2/dsp/ControlRow.h"
#include "lv2/dsp/CvPorts.h"
#include "lv2/dsp/MidiInput.h"
#include "lv2/dsp/NoteOutput.h"
#include "lv2/dsp/PatternExchange.h"
#include "lv2/dsp/StepSource.h"
#include "lv2/dsp/UiNotify.h"
#include "lv2/shared/gremmelPorts.h"
#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"

class gremmelLV2 {
public:
    // Random seeds the instance's own generator (its first patterns, Clear and Breed);
    // Schedule and Log are the host's optional worker and log, or null.
    gremmelLV2(bool Cv, double SampleRate, const LV2_URID_Map *Map, const LV2_Worker_Schedule *Schedule,
               const Xoshiro256 &Random, const LV2_Log_Log *Log = nullptr);
    gremmelLV2(const gremmelLV2 &) = delete;
    gremmelLV2 &operator=(const gremmelLV2 &) = delete;

    void Connect(uint32_t Port, void *Data);
    void Deactivate();
    // One block: from event to event, see the loop itself.
    void Run(uint32_t SampleCount);

    const bool Cv;
    gremmelURIs URIs;
    HostInfo Host;
    PatternExchange Exchange;

private:
    // The row's controls that moved, acted on; the instrument's settings from it.
    void TakeControls();
    void Act(uint32_t Port, float Value, float Before);
    // An event on "midi_in" at frame Frame.
    void Event(const LV2_Atom_Event *e, uint32_t Frame);

    gremmelEngine &Live;  // the exchange's
    ControlRow Controls;
    StepSource Steps;
    MidiInput Midi;
    NoteOutput Notes;
    CvPorts Signals;
    UiNotify Ui;
    // The note pointer's scale and range; the engine plays from its tables (Set allocates
    // nothing, so it is set in run()).
    Scale Keys;
    // Ports, indexed as in gremmelPorts.
    void *Ports[gremmelPorts::MostPorts] = {};
};
