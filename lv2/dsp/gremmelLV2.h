// One instance of either gremmel LV2 plug-in: the module's engine driven by the host's
// ports. The CV plug-in carries the module's four signals; both read MIDI notes as
// triggers, send the notes played as MIDI, play the note pointer in a scale and range,
// step at a tempo of their own, the module's Speed or the host's beat grid, and talk to
// the UI on "notify". A MIDI controller on "midi_in" selects patterns and presses commands
// (MidiControl); the CV plug-in also sends the played note in volts per octave. Who holds
// the patterns when (commands in the worker, restores,
// save) is the exchange's; this class is the ports and run(). The C entry points are in
// gremmelEntry.cpp. The instance owns its exchange and so its engines; the port buffers and
// the URID map belong to the host.
//
// Threads: run() and everything it calls are the audio side and never allocate, lock or
// wait, but for a host without a worker, whose commands run inside run().
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include <lv2/log/log.h>
#include <lv2/worker/worker.h>

#include "host/NoteDetector.h"
#include "instrument/HeldNotes.h"
#include "instrument/KeyShift.h"
#include "instrument/MidiControl.h"
#include "instrument/Pace.h"
#include "instrument/Scale.h"
#include "instrument/TransportSync.h"
#include "lv2/dsp/PatternExchange.h"
#include "lv2/dsp/SequenceWriter.h"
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
    void Run(uint32_t SampleCount);

    // The control inputs run() reads, in one row, so that a block compares them all at once
    // and acts only when one moved: these, then the later ones (gremmelPorts::LaterInputPorts),
    // whose indices differ between the plug-ins.
    static constexpr uint32_t ControlPorts[] = {gremmelPorts::Pattern, gremmelPorts::Speed,   gremmelPorts::Mutation,
                                                gremmelPorts::NoteCut, gremmelPorts::Push,    gremmelPorts::Clear,
                                                gremmelPorts::Breed,   gremmelPorts::Undo,    gremmelPorts::Redo,
                                                gremmelPorts::Sync,    gremmelPorts::Division};
    static constexpr int Controls = sizeof ControlPorts / sizeof *ControlPorts;
    static constexpr int Watched = Controls + gremmelPorts::LaterInputs;
    static constexpr auto LaterCv = gremmelPorts::LaterInputPorts(true),
                          LaterMidi = gremmelPorts::LaterInputPorts(false);
    // A port's place in ControlPorts; Controls for a port that is none.
    static constexpr int Slot(uint32_t Port) {
        int k = 0;
        while (k < Controls && ControlPorts[k] != Port) ++k;
        return k;
    }
    // The port in place k of the whole row.
    uint32_t WatchedPort(int k) const {
        return k < Controls ? ControlPorts[k] : (Cv ? LaterCv : LaterMidi)[static_cast<uint32_t>(k - Controls)];
    }

    const bool Cv;
    gremmelURIs URIs;
    HostInfo Host;
    PatternExchange Exchange;

private:
    // True when a control moved (or the first block took them all). Every control in one
    // pass, without a branch: most blocks find them all as they were.
    bool ReadControls() {
        uint32_t Moved = 0;
#pragma GCC unroll 32
        for (int k = 0; k < Watched; ++k) Moved |= Bits(*Control[k]) ^ Read[k];
        if (Applied && !Moved) {
            // Unmoved values were taken when they were read: there is nothing to adopt.
            AdoptPorts = false;
            return false;
        }
        TakeControls();
        return true;
    }
    // The row's values read, each control that moved acted on.
    void TakeControls();
    void Act(uint32_t Port, float Value, float Before);
    void Event(const LV2_Atom_Event *e, uint32_t Frame);
    // A MIDI message of Size bytes on "midi_in": control, then notes.
    void TakeMidi(const uint8_t *m, uint32_t Size);
    // Listening false: no input reaches the player (a synced player holding). UntilRise:
    // it stops after the first sample at which "trigger in" raises the latch and returns
    // that sample; otherwise, or when none does, it plays to To and returns To.
    uint32_t Play(uint32_t From, uint32_t To, bool Listening = true, bool UntilRise = false);
    // Play without looking for a quiet stretch first.
    uint32_t PlayLong(uint32_t From, uint32_t To, bool Listening = true, bool UntilRise = false);
    // Play for the CV plug-in's signals or the MIDI plug-in's none, each compiled apart.
    template <bool HasSignals>
    uint32_t PlayOn(uint32_t From, uint32_t To, bool Listening, bool UntilRise);
    // The sync and division ports, as read with the other controls.
    void ReadSync(float SyncValue, float DivisionValue);
    // Scale, range, channel, velocity, the own tempo and the channel heard, from the row's
    // values as read, when one of them moved.
    void ReadInstrument(const float *Value);
    // Plays [From, To) under the pace in force: the host's grid, the own tempo's, or Speed.
    // Most stretches have no step of a grid in them and go Quiet, at once.
    void Advance(uint32_t From, uint32_t To) {
        Live.HostClock = SyncOn || OwnTempo;
        // (The engine's own next step, the most common reason against, asked here first.)
        if (!(Live.QuietRoom() >= static_cast<int64_t>(To) - From && Quiet(From, To))) AdvanceSteps(From, To);
    }
    // Advance the long way, from step to step.
    void AdvanceSteps(uint32_t From, uint32_t To);
    // After a block played quietly throughout: the samples ahead that play Quiet while
    // nothing comes in and "trigger in" holds the latch, up to the next step of a grid or of
    // the engine's own clock.
    uint32_t QuietRoom();
    // A whole block of n samples within QuietAhead played at once; false, with nothing done
    // but outputs written as the long way writes them, when "trigger in" moves the latch
    // (or the CV signals share buffers).
    bool PlayAhead(uint32_t n);
    // [From, To) when only the player's clock moves there, played at once: false when the
    // stretch is not such, and nothing was done.
    bool Quiet(uint32_t From, uint32_t To);
    // The own tempo's grid steps the player; a key or a rising "trigger in" restarts it at
    // once and the grid goes on from there.
    void AdvanceOwn(uint32_t From, uint32_t To);
    // A loop begins at sample At: the pattern from its first symbol, the note pointer on the
    // root, and no note sounding.
    void StartLoop(uint32_t At);
    // The outputs as they stand from sample At of this block on, to the note detector,
    // which sends the notes it finds as MIDI.
    void Show(uint32_t At);
    // Show, when the outputs are not those the detector saw last.
    void ShowChange(uint32_t At) {
        if (Unshown()) Show(At);
    }
    // The outputs are not those the detector saw last (or it saw none since a reset).
    bool Unshown() const {
        return !Shown || Bits(Live.OutFrequency) != Bits(ShownFrequency) || Bits(Live.OutTrigger) != Bits(ShownTrigger);
    }
    // "note out"'s code for a frequency the player gives, moved by the last key: what the
    // note detector, and so MIDI out and pitch_out, hear too.
    float NoteCode(float Hz) const { return TavrinPlugin::EncodePitch(Shift.Move(Hz)); }
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    void Report(const NoteChange &c);
    // The samples of one step under the pace in force, for the gate.
    double StepSamples() const;
    // A gated note's end, when it falls at or before Frame (counted as the detector counts).
    void EndAtGate(long long Frame);
    // The CV plug-in's "trigger out" low from LowFrom up to frame To of this block's
    // SampleCount: a note the gate ended or density dropped.
    void LowerTrigger(long long To, uint32_t SampleCount);
    // One message on "midi_out" when the buffer has room for Events of its size; false when
    // it was dropped.
    bool Midi(long long Frame, uint8_t Status, uint8_t Data1, uint8_t Data2, uint32_t Events = 1);
    void AllNotesOff();
    // pitch_out up to frame To of this block holds the pitch of the last note played.
    void FillPitch(uint32_t To);
    void WriteNotify();
    void MarkAll();

    gremmelEngine &Live;  // the exchange's
    NoteDetector Detector;
    HeldNotes Held;
    KeyShift Shift;  // what a key does, and the move the last one set
    MidiControl Controller;
    // The host's beat grid, fed every time position whether sync is on or not.
    TransportSync Transport;
    bool SyncOn = false;  // the sync port as last read
    // The note pointer's scale and range; the engine plays from its tables (Set allocates
    // nothing, so it is set in run()).
    Scale Keys;
    // The own tempo's grid, and whether it steps the player (sync off, pace "Tempo").
    Pace Own;
    bool OwnTempo = true;
    double Rate;
    uint8_t Channel = 0, Velocity = 100;  // MIDI out, channel counted from 0
    uint8_t OnChannel = 0;                // the channel of the last note-on, for its note-off
    // Density, accent, spread and gate as last read.
    int Density = 100, Accent = 0, Spread = 0, Gate = 0;
    // How the note the detector holds ends on MIDI out: at its own end, at the gate's frame
    // GateOff, or not at all (its note-off went out at the gate, or density dropped it).
    enum class NoteEnd : uint8_t { Own, AtGate, Sent };
    NoteEnd Ending = NoteEnd::Own;
    long long GateOff = 0;
    uint8_t GateNote = 0;
    // "trigger out" is held low from LowFrom until the note's own end.
    bool Lowered = false;
    long long LowFrom = 0;
    uint32_t BlockCount = 0;                  // the samples of this block
    SequenceWriter MidiWriter, NotifyWriter;  // "midi_out" and "notify"

    // Ports, indexed as in gremmelPorts.
    void *Ports[gremmelPorts::MostPorts] = {};
    // The CV plug-in's "trigger in" and three outputs all connected, and neither input on an
    // output's buffer: Quiet watches the input and fills the outputs in one pass.
    bool SignalsApart = false;
    // The control inputs' buffers by their place in the row; an unconnected one reads NaN,
    // which changes nothing (a later port takes its default).
    static constexpr float Unconnected = std::numeric_limits<float>::quiet_NaN();
    const float *Control[Watched];
    uint32_t Read[Watched] = {};  // the values last read, as bits
    float Seen[Controls] = {};    // the values last acted on (or taken), for acting on changes only
    bool Applied = false;         // the first run() applied every control value
    bool AdoptPorts = false;      // the next run() takes the control values without acting
    bool RestartPending = false;  // a MIDI note-on restarts the pattern at the next sample
    bool NotesSent = false;       // a note-on went out since the last all-notes-off
    bool AllNotesOffPending = false;
    long long BlockStart = 0;  // the detector's position at the first sample of this block
    // The outputs the detector saw last; Shown false: it saw none since it was reset.
    bool Shown = false;
    float ShownFrequency = 0.0f, ShownTrigger = 0.0f;
    float ShownNote = 0.0f;  // ShownFrequency as "note out" carries it
    bool StatusDirty = true;
    unsigned ShownPlays = 0;     // the exchange's Plays as the status last carried them
    unsigned PatternsDirty = 0;  // bit i: pattern i is to be sent to the UI
    bool UiListening = false;    // a UI has sent a Request since instantiation
    int ReportedPosition = -1;   // the player's position the last status carried
    // The last note played, in volts per octave from middle C, and the frame of this block
    // up to which pitch_out holds it.
    float Pitch = 0.0f;
    uint32_t PitchFilled = 0;
    // Samples of this block played Quiet, and whether a grid stepped the player: all of them
    // and no step, and the block moved only the clock.
    uint32_t QuietSamples = 0;
    bool Stepped = false;
    // The samples from here that play Quiet for certain while nothing comes in (QuietRoom
    // after a quiet block, spent by the blocks after it); 0 when not known.
    uint32_t QuietAhead = 0;
    // The values last written on "generations", "length" and "refused"; Reported false: none yet.
    bool Reported = false;
    float ReportedGenerations = 0.0f, ReportedLength = 0.0f, ReportedRefused = 0.0f;
};
