/*
 * Sets up a module's ports and passes buffer pointers between it and the host. Initialise stores
 * the host record, then makes as many ports as Info asks for, so the derived constructor must have
 * set the counts by then. Outputs are allocated here and freed here; inputs are just pointers.
 */
#include "framework/TavrinPlugin.h"

#include <memory>

TavrinPlugin::TavrinPlugin()
    : GUI(nullptr), Host(nullptr), Changed(true), Version(1), UpdateCallback(nullptr), Parent(nullptr),
      UpdateInfoCallback(nullptr), ID(-1) {
    Info.Name = "BasePlugin";
    Info.Width = 100;
    Info.Height = 100;
    Info.NumInputs = 0;
    Info.NumOutputs = 0;
}

// The window belongs to the host and the inputs to their producers: only outputs go.
TavrinPlugin::~TavrinPlugin() { RemoveAllOutputs(); }

PluginInfo &TavrinPlugin::Initialise(const HostInfo *h) {
    Host = h;
    // Ports are appended, so a second call would add another full set.
    for (int i = 0; i < Info.NumInputs; ++i) AddInput();
    for (int i = 0; i < Info.NumOutputs; ++i) AddOutput();
    return Info;
}

bool TavrinPlugin::SaveExternalFiles(const std::string &) { return false; }

void TavrinPlugin::LoadExternalFiles(const std::string &) {}

void TavrinPlugin::AddOutput() {
    // Held until the array has room, so a failing append does not leak the buffer.
    std::unique_ptr<Sample> Buf(new Sample(Host->BufferSize));
    Outputs.push_back(Buf.get());
    Buf.release();
}

// Needs at least one output; a pointer got earlier from GetOutput dangles afterwards.
void TavrinPlugin::RemoveOutput() {
    delete Outputs.back();
    Outputs.pop_back();
}

void TavrinPlugin::RemoveAllOutputs() {
    for (Sample *Out : Outputs) delete Out;
    Outputs.clear();
}

// Null means unplugged: GetInput(n, p) then reads 0.
void TavrinPlugin::AddInput() { Inputs.push_back(nullptr); }

void TavrinPlugin::RemoveInput() { Inputs.pop_back(); }

void TavrinPlugin::RemoveAllInputs() { Inputs.clear(); }

// When n is out of range, out is left untouched.
bool TavrinPlugin::GetOutput(unsigned int n, Sample **out) {
    if (n >= Outputs.size()) return false;
    *out = Outputs[n];
    return true;
}

// The caller keeps s alive while it is plugged in; null unplugs the input.
bool TavrinPlugin::SetInput(unsigned int n, const Sample *s) {
    if (n >= Inputs.size()) return false;
    Inputs[n] = s;
    return true;
}

void TavrinPlugin::UpdatePluginInfoWithHost() {
    if (UpdateInfoCallback) UpdateInfoCallback(ID, &Info);
}
