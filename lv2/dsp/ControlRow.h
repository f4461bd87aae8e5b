// The control inputs run() reads, in one row, so that a block compares them all at once and
// acts only when one moved: Pattern to Redo, Sync and Division, then the later ones
// (gremmelPorts::LaterInputPorts), whose indices differ between the plug-ins. It keeps the
// values last read and last acted on, tells which moved (a command's port acts on its
// rise), and gives a later port unconnected or no number its default. The buffers are the
// host's; an unconnected one reads NaN, which changes nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "instrument/HostNumber.h"
#include "lv2/shared/gremmelPorts.h"

class ControlRow {
public:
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

    explicit ControlRow(bool Cv);
    // The port in place k of the whole row.
    uint32_t WatchedPort(int k) const {
        return k < Controls ? ControlPorts[k] : (Cv ? LaterCv : LaterMidi)[static_cast<uint32_t>(k - Controls)];
    }
    // Data for Port, if it is one of the row.
    void Connect(uint32_t Port, void *Data);

    // True when a control moved since the last block (or this is the first). Every control
    // in one pass, without a branch: most blocks find them all as they were.
    bool Read() {
        uint32_t Moved = 0;
#pragma GCC unroll 32
        for (int k = 0; k < Watched; ++k) Moved |= Bits(*Control[k]) ^ Last[k];
        if (Applied && !Moved) {
            // Unmoved values were taken when they were read: there is nothing to adopt.
            Adopting = false;
            return false;
        }
        Take();
        return true;
    }
    // The next read takes the values as they stand without acting on them (a restore
    // brought settings of its own).
    void Adopt() { Adopting = true; }
    // After a Read that was true: Act(Port, Value, Before) for each of the controls up to
    // Redo that moved (all of them the first time), but none while adopting.
    template <class F>
    void Changes(F &&Act) {
        for (int k = 0; k < Controls; ++k) {
            const uint32_t p = ControlPorts[k];
            const float v = Value[k];
            if (p == gremmelPorts::Sync || p == gremmelPorts::Division || std::isnan(v)) continue;
            if (!Adopting && (!Applied || v != Seen[k])) Act(p, v, Seen[k]);
            Seen[k] = v;
        }
        Applied = true;
        Adopting = false;
    }
    // A command's port pressed: it rose through 0.5.
    static bool Rising(float v, float Before) { return v > 0.5f && !(Before > 0.5f); }
    // A control up to Division as read.
    float Read(uint32_t Port) const { return Value[Slot(Port)]; }
    // A later port as read, as a number (its default where it is none), and as a whole
    // number in [Lowest, Highest].
    float Later(uint32_t k) const { return std::isfinite(Raw(k)) ? Raw(k) : Defaults[k]; }
    int Whole(uint32_t k, int Lowest, int Highest) const {
        return HostNumber::Bounded<int>(Later(k), Lowest, Highest, static_cast<int>(Defaults[k]));
    }
    float Raw(uint32_t k) const { return Value[Controls + k]; }

private:
    static uint32_t Bits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    void Take();
    // The later ports' defaults, as the Turtle gives them, for a port the host left unconnected.
    static constexpr const auto &Defaults = gremmelPorts::LaterDefaults;
    static constexpr float Unconnected = std::numeric_limits<float>::quiet_NaN();

    const bool Cv;
    const float *Control[Watched];
    uint32_t Last[Watched] = {};  // the values last read, as bits
    float Value[Watched] = {};    // and as read
    float Seen[Controls] = {};    // the values last acted on (or taken), for acting on changes only
    bool Applied = false;         // the first read applied every control value
    bool Adopting = false;
};
