/*
 * Keeps modules and the wires between them, and runs them block by block in the order they were
 * added. Connect hands an output's buffer to an input and records the pair in Wires; data then
 * flows through these buffers as Run executes the modules. Add gives each module the one heap
 * HostInfo, so it has to outlive them.
 */
#include "host/Rack.h"

#include <algorithm>
#include <string>
#include <utility>

#include "host/HostError.h"

Rack::Rack(int BufferSize, int SampleRate, Factory MakeFn)
    : Info(new HostInfo()), Make(std::move(MakeFn)), SamplesRun(0) {
    Info->BufferSize = BufferSize;
    Info->Reserved1 = 0;
    Info->Reserved2 = 0;
    Info->SampleRate = SampleRate;
    Info->Reserved3 = 0;
    Info->Reserved4 = 0;
}

Rack::~Rack() { Clear(); }

// pop_back fixes the order of destruction, which the vector's own clear leaves open.
void Rack::Clear() {
    Wires.clear();
    while (!Modules.empty()) Modules.pop_back();
    SamplesRun = 0;
}

int Rack::Add(int TypeID) {
    // Held by a unique_ptr at once, so the module is freed if Initialise throws.
    std::unique_ptr<TavrinPlugin> p(Make(TypeID));
    if (!p) throw HostError("cannot make a module of type " + std::to_string(TypeID));
    p->Initialise(Info.get());
    Modules.push_back(Slot{std::move(p), TypeID});
    return Size() - 1;
}

TavrinPlugin &Rack::Checked(int Module) {
    if (Module < 0 || Module >= Size()) throw HostError("there is no module " + std::to_string(Module));
    return Plugin(Module);
}

void Rack::Connect(int From, int Output, int To, int Input) {
    TavrinPlugin &Src = Checked(From);
    TavrinPlugin &Dst = Checked(To);
    Sample *Buf = nullptr;
    // Wires is changed only after both port calls succeed, so a throw leaves the list alone.
    if (Output < 0 || !Src.GetOutput(static_cast<unsigned>(Output), &Buf))
        throw HostError("module " + std::to_string(From) + " has no output " + std::to_string(Output));
    if (Input < 0 || !Dst.SetInput(static_cast<unsigned>(Input), Buf))
        throw HostError("module " + std::to_string(To) + " has no input " + std::to_string(Input));
    for (Wire &w : Wires)
        if (w.To == To && w.Input == Input) {
            w = Wire{From, Output, To, Input};
            return;
        }
    Wires.push_back(Wire{From, Output, To, Input});
}

void Rack::Chain(int From, int To) {
    TavrinPlugin &Src = Checked(From);
    TavrinPlugin &Dst = Checked(To);
    // Three outputs into two inputs make two wires; the surplus output is left out.
    std::size_t n = std::min(Src.Outputs.size(), Dst.Inputs.size());
    for (std::size_t i = 0; i < n; i++) Connect(From, static_cast<int>(i), To, static_cast<int>(i));
}

bool Rack::InputWired(int Module, int Input) const {
    for (const Wire &w : Wires)
        if (w.To == Module && w.Input == Input) return true;
    return false;
}

void Rack::Run() {
    for (Slot &s : Modules) s.Plugin->Execute();
    SamplesRun += Info->BufferSize;
}

void Rack::Replace(Rack &Other) {
    // Runs first, so the old modules are destroyed while their own HostInfo still exists.
    Clear();
    Modules = std::move(Other.Modules);
    Wires = std::move(Other.Wires);
    // The incoming modules point at Other's HostInfo, so it has to come with them.
    std::swap(Info, Other.Info);
    Other.Modules.clear();
    Other.Wires.clear();
    SamplesRun = 0;
}

const float *Rack::OutputData(int Module, unsigned Output) {
    Sample *Buf = nullptr;
    if (!Plugin(Module).GetOutput(Output, &Buf) || !Buf) return nullptr;
    return Buf->Data;
}
