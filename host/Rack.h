// The host's set-up: the module instances it made, the wires between their ports and the
// HostInfo they all share. The rack owns its modules (destroyed through the virtual
// destructor, last made first) and the HostInfo, which sits on the heap so that a whole
// set-up can move from one rack to another while its modules keep pointing at it.
// Modules are driven only through TavrinPlugin.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/TavrinPlugin.h"

class Rack {
public:
    // Makes a new, uninitialised module of the given type; throws HostError for a type
    // it cannot make.
    using Factory = std::function<TavrinPlugin *(int TypeID)>;

    struct Slot {
        std::unique_ptr<TavrinPlugin> Plugin;
        int TypeID;
    };
    // Output Output of module From feeds input Input of module To.
    struct Wire {
        int From, Output, To, Input;
    };

    Rack(int BufferSize, int SampleRate, Factory Make);
    ~Rack();
    Rack(const Rack &) = delete;
    Rack &operator=(const Rack &) = delete;

    // Makes and initialises a module; returns its number.
    int Add(int TypeID);
    // Throws HostError for a module or port that does not exist. A wire into an input
    // that is already wired replaces the old one.
    void Connect(int From, int Output, int To, int Input);
    // Every output of From into the input of the same number of To.
    void Chain(int From, int To);
    bool InputWired(int Module, int Input) const;
    // One block: every module's Execute, in module order, so a module wired from an
    // earlier one sees that module's block of the same round.
    void Run();
    // Destroys all modules and wires and starts the sample count again.
    void Clear();
    // Gives this rack the other's modules, wires and HostInfo, dropping its own; both
    // racks must have the same block size and sample rate.
    void Replace(Rack &Other);

    int Size() const { return static_cast<int>(Modules.size()); }
    TavrinPlugin &Plugin(int n) { return *Modules[n].Plugin; }
    // The output buffer's samples, or null when the module has no such output.
    const float *OutputData(int Module, unsigned Output);

    std::unique_ptr<HostInfo> Info;
    Factory Make;
    std::vector<Slot> Modules;
    std::vector<Wire> Wires;
    long long SamplesRun;  // samples of every block run since the rack was made

private:
    TavrinPlugin &Checked(int Module);
};
