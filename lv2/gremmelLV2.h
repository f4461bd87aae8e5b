// One instance of either gremmel LV2 plug-in: the module's engine driven by the host's
// ports. The CV plug-in carries the module's four signals unchanged; both read MIDI notes
// as triggers, send the notes played as MIDI, step on the host's beat grid when synced,
// talk to the UI on "notify", keep the patch text as their state and run the pattern
// commands in the host's worker (or, without one, in run() itself). The instance owns its
// engines; the port buffers, the URID map and the worker schedule belong to the host.
//
// Threads: run(), work_response() and everything they call are the audio side and never
// allocate, lock or wait. work() runs on the worker and only reads the live patterns.
// save() may run beside the audio side and reads through the gate and the snapshot.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "host/NoteDetector.h"
#include "lv2/CommandRing.h"
#include "lv2/HeldNotes.h"
#include "lv2/PatchWorker.h"
#include "lv2/PlayerSnapshot.h"
#include "lv2/SaveGate.h"
#include "lv2/TransportSync.h"
#include "lv2/gremmelPorts.h"
#include "lv2/gremmelURIs.h"
#include "module/gremmelEngine.h"

class gremmelLV2 {
public:
    gremmelLV2(bool Cv, double SampleRate, const LV2_URID_Map *Map, const LV2_Worker_Schedule *Schedule);
    ~gremmelLV2();
    gremmelLV2(const gremmelLV2 &) = delete;
    gremmelLV2 &operator=(const gremmelLV2 &) = delete;

    // The plug-ins' descriptors: 0 is the CV plug-in, 1 the MIDI plug-in.
    static const LV2_Descriptor *Descriptor(uint32_t Index);

    void Connect(uint32_t Port, void *Data);
    void Deactivate();
    void Run(uint32_t SampleCount);

    LV2_Worker_Status Work(LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Handle, uint32_t Size,
                           const void *Data);
    LV2_Worker_Status WorkResponse(uint32_t Size, const void *Data);
    LV2_State_Status Save(LV2_State_Store_Function Store, LV2_State_Handle Handle);
    LV2_State_Status Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle);

    // Scratch outputs (the MIDI plug-in has no signal ports), a steady high trigger (a held
    // MIDI note) and copies of in-place inputs are this long; longer stretches are played
    // in pieces.
    static constexpr int Chunk = 256;

    const bool Cv;
    gremmelURIs URIs;
    const LV2_Worker_Schedule *Schedule;
    HostInfo Host;
    gremmelEngine Live;
    PatchWorker Worker;
    gremmelEngine SaveCopy;  // save()'s own copy of the patterns, made under the gate
    NoteDetector Detector;
    PlayerSnapshot Snapshot;
    SaveGate Gate;
    CommandRing Commands;
    HeldNotes Held;
    // The host's beat grid, fed every time position whether sync is on or not.
    TransportSync Transport;
    bool SyncOn = false;  // the sync port as last read
    LV2_Atom_Forge MidiForge, NotifyForge;
    LV2_Atom_Forge_Frame MidiFrame, NotifyFrame;

    // Ports, indexed as in gremmelPorts.
    void *Ports[gremmelPorts::CvCount] = {};
    // The control inputs' values as last seen, for acting on changes only.
    float Seen[gremmelPorts::CvCount] = {};
    bool Applied = false;     // the first run() applied every control value
    bool AdoptPorts = false;  // the next run() takes the control values without acting

    // A command job (or the release after its swap) is with the worker, so the live
    // patterns must stay as they are.
    bool JobInFlight = false;
    bool SwapWaiting = false;  // a command's result waits for a save to finish
    // Restored patterns waiting for run() to take them at a block boundary.
    std::atomic<gremmelEngine *> Pending{nullptr};
    gremmelEngine *Discarded = nullptr;  // replaced patterns the worker has yet to be given

    bool RestartPending = false;  // a MIDI note-on restarts the pattern at the next sample
    bool NotesSent = false;       // a note-on went out since the last all-notes-off
    bool AllNotesOffPending = false;
    long long BlockStart = 0;  // the detector's position at the first sample of this block
    bool StatusDirty = true;
    unsigned PatternsDirty = 0;  // bit i: pattern i is to be sent to the UI
    bool UiListening = false;    // a UI has sent a Request since instantiation

    float ScratchNote[Chunk], ScratchTrigger[Chunk], Ones[Chunk];
    float CopiedNote[Chunk], CopiedTrigger[Chunk];  // inputs that share an output's buffer
    std::mutex SaveLock;                            // one save() at a time; only save() takes it

private:
    bool Send(const PatchWorker::Job &j);
    void TrySwap();
    void TakeRestored();
    void ReadControls();
    void Act(uint32_t Port, float Value, float Before);
    void StartCommands();
    void Event(const LV2_Atom_Event *e, uint32_t Frame);
    // Listening false: no input reaches the player (a synced player holding).
    void Play(uint32_t From, uint32_t To, bool Listening = true);
    // Sync: the sync and division ports, the segment up to the next grid point, the step there.
    void ReadSync();
    void Advance(uint32_t From, uint32_t To);
    void PlaySynced(uint32_t From, uint32_t To);
    void GridStep(bool Restart);
    // The detector over n output samples, sending the notes it finds as MIDI.
    void ScanNotes(const float *Note, const float *Trigger, int n);
    void Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2);
    void AllNotesOff();
    void WriteNotify();
    void MarkAll();
    static void CopySettings(gremmelEngine &Into, const gremmelEngine &From) noexcept;
    // The settings and (swapped, so nothing is copied) the patterns of From.
    static void Adopt(gremmelEngine &Into, gremmelEngine &From) noexcept;
};
