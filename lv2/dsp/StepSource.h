// What steps the player, one at a time: the host's beat grid (sync on), the plug-in's own
// tempo (sync off, pace "Tempo"), or the engine's own clock at the module's Speed. It says
// where the next grid step falls in a block, plays it on the engine, and whether a synced
// player holds while the transport stands. Under either grid the engine's own clock never
// steps (HostClock). Owns the grids; audio thread only, allocates nothing.
#pragma once

#include <cstdint>

#include "instrument/Pace.h"
#include "instrument/TransportSync.h"
#include "lv2/dsp/PatternExchange.h"
#include "module/gremmelEngine.h"

class StepSource {
public:
    explicit StepSource(double SampleRate);

    // The sync and division ports as read: switched on, the pattern starts again at the next
    // grid point, as at a transport start.
    void SetSync(float Sync, float Division);
    // The pace port (own tempo or not) and the tempo, in beats per minute, once SetSync
    // has been told the ports.
    void SetPace(bool Tempo, double BeatsPerMinute);
    // Whether a grid steps the player rather than its own clock.
    bool Grid() const { return SyncOn || OwnTempo; }
    // A synced player stands still while the transport does (or until its grid point).
    bool Holding() const { return SyncOn && !Transport.Playing(); }
    // Under the own tempo a key's restart takes the place of a grid step on its sample.
    bool KeysLead() const { return OwnTempo; }
    // The frame of the next grid step in [From, To) of this block, To when none.
    uint32_t NextStep(uint32_t From, uint32_t To) {
        if (SyncOn) return Transport.NextStep(From, To);
        return OwnTempo ? Own.NextStep(From, To) : To;
    }
    // The step NextStep gave is played on e: from the pattern's start after a transport
    // start or jump, so every pass plays the same notes. True when a loop begins with it:
    // then Loop(), before the step, sets e where the first loop started.
    template <class F>
    void Step(gremmelEngine &e, F &&Loop);
    // The samples of one step under the pace in force, StepTime the engine's (for the gate).
    double StepSamples(float StepTime) const;
    // The loop's length in bars and the swing (percent), with the division as last set.
    void SetMeter(int Bars, int Swing);
    // A key or trigger restarted the pattern at Frame: the own tempo's grid goes on from there.
    void Restarted(uint32_t Frame) {
        if (OwnTempo) Own.Stepped(Frame);
    }
    // A time position the host sent at Frame of this block.
    void Take(uint32_t Frame, const TransportSync::Time &t) { Transport.Take(Frame, t); }
    // This block's Count frames are done.
    void EndBlock(uint32_t Count) {
        Transport.EndBlock(Count);
        Own.EndBlock(Count);
    }

private:
    const double Rate;
    // The host's beat grid, fed every time position whether sync is on or not.
    TransportSync Transport;
    Pace Own;
    bool SyncOn = false;  // the sync port as last read
    bool OwnTempo = true;
};

template <class F>
void StepSource::Step(gremmelEngine &e, F &&Loop) {
    bool FromStart, Root = false, Looped;
    if (SyncOn) {
        FromStart = Root = Transport.Step();
        Looped = Transport.Looped();
    } else {
        FromStart = Own.Step();
        Looped = Own.Looped();
    }
    if (Looped) Loop();
    if (!FromStart)
        e.Step();
    else if (Root)
        e.StepFromStart(PatternExchange::RootEntry);
    else
        e.StepFromStart();
}
