// Input signals the host makes itself for modules to play against: a trigger pulse
// train and a constant note. Owns their two buffers; modules only borrow them, so
// Detach (run by the destructor) unplugs every input they were given.
#pragma once

#include <vector>

#include "audio/Sample.h"

class Rack;

class HostSignals {
public:
    HostSignals(int BufferSize, int SampleRate);
    ~HostSignals();
    HostSignals(const HostSignals &) = delete;
    HostSignals &operator=(const HostSignals &) = delete;

    // A pulse every Interval seconds from the first sample on, high (1.0) for the first
    // half of each interval. Throws HostError when an interval is shorter than two
    // samples, since the pulses would then never fall.
    void SetTrigger(double Interval);
    // A constant frequency in Hz, in the pitch convention.
    void SetNote(double Hz);

    // Plugs the note into input 0 and the trigger into input 1 of every module of R
    // whose input is not wired to another module.
    void Attach(Rack &R);
    void Detach();
    // Fills both buffers for the block whose first sample is First (counted from the
    // start of the run).
    void Fill(long long First);

    Sample Note;
    Sample Trigger;
    bool HasNote;
    bool HasTrigger;
    int Rate;
    double Period;    // trigger interval in samples
    long long Pulse;  // number of the pulse the last filled sample fell in
    Rack *Attached;
    std::vector<std::pair<int, int>> Plugged;  // (module, input)
};
