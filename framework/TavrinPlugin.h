// The abstract module base the synthesizer host drives every module through, and the
// two records host and module describe themselves with. The base owns its output
// buffers and its PluginInfo; input buffers, the HostInfo and the window are borrowed.
// No toolkit header here: the window is only named.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "audio/Sample.h"

class TavrinPluginGUI;

// Filled by the host, only read by modules. The integers are left unset on purpose:
// the host that creates the record fills them.
struct HostInfo {
    int BufferSize;
    int Reserved1;
    int Reserved2;
    int SampleRate;
    std::string OutputDevice;
    std::string MidiDevice;
    int Reserved3;
    int Reserved4;
};

// Filled by the module's constructor, read by the host.
struct PluginInfo {
    std::string Name;
    int Width;
    int Height;
    int NumInputs;
    int NumOutputs;
    std::vector<std::string> PortTips;  // inputs in port order, then outputs
};

class TavrinPlugin {
public:
    using UpdateFn = void (*)(void *, bool);
    using UpdateInfoFn = void (*)(int, void *);

    TavrinPlugin();
    virtual ~TavrinPlugin();
    TavrinPlugin(const TavrinPlugin &) = delete;
    TavrinPlugin &operator=(const TavrinPlugin &) = delete;

    virtual PluginInfo &Initialise(const HostInfo *Host);
    virtual void Execute() = 0;
    virtual TavrinPluginGUI *CreateGUI() = 0;
    virtual void StreamOut(std::ostream &s) = 0;
    virtual void StreamIn(std::istream &s) = 0;
    virtual bool SaveExternalFiles(const std::string &Dir);
    virtual void LoadExternalFiles(const std::string &Dir);

    // Port management.
    void AddOutput();
    void RemoveOutput();
    void RemoveAllOutputs();
    void AddInput();
    void RemoveInput();
    void RemoveAllInputs();
    bool GetOutput(unsigned int n, Sample **out);
    bool SetInput(unsigned int n, const Sample *s);
    const Sample *GetInput(unsigned int n) { return Inputs[n]; }
    Sample *GetOutputBuf(int n) { return Outputs[n]; }
    bool InputExists(int n) { return Inputs[n] != nullptr; }
    bool OutputExists(int n) { return Outputs[n] != nullptr; }

    // Host hooks and accessors.
    bool ValueChanged() {
        bool c = Changed;
        Changed = false;
        return c;
    }
    void SetValueChanged(bool v) { Changed = v; }
    void SetUpdateCallback(UpdateFn fn) { UpdateCallback = fn; }
    void SetParent(void *p) { Parent = p; }
    void SetUpdateInfoCallback(int id, UpdateInfoFn fn) {
        ID = id;
        UpdateInfoCallback = fn;
    }
    void UpdatePluginInfoWithHost();
    std::string GetName() { return Info.Name; }
    int GetID() { return ID; }
    const HostInfo *GetHostInfo() { return Host; }

    // Per-sample accessors (inline: the player calls them on every sample). Neither
    // the port nor the index is tested; the caller guarantees both.
    void SetOutput(int n, int p, float s) {
        if (Outputs[n]) Outputs[n]->Set(p, s);
    }
    float GetInput(int n, int p) { return Inputs[n] ? (*Inputs[n])[p] : 0.0f; }
    void SetOutputPitch(int n, int p, float f) {
        if (Outputs[n]) Outputs[n]->Set(p, EncodePitch(f));
    }
    float GetInputPitch(int n, int p) { return Inputs[n] ? static_cast<float>(DecodePitch((*Inputs[n])[p])) : 0.0f; }
    void MixOutput(int n, int p, float s) {
        if (Outputs[n]) Outputs[n]->Set(p, static_cast<float>(double(s) + double((*Outputs[n])[p])));
    }

    // The pitch convention: 0 Hz .. 13000 Hz carried as -1 .. +1, formed in double.
    static constexpr float PitchScale = 1.0f / 13000.0f;
    static float EncodePitch(float f) { return static_cast<float>((double(f) * double(PitchScale)) * 2.0 - 1.0); }
    static double DecodePitch(float v) { return double(v) * 6500.0 + 6500.0; }

    TavrinPluginGUI *GUI;
    const HostInfo *Host;
    PluginInfo Info;
    bool Changed;
    int Version;
    UpdateFn UpdateCallback;
    void *Parent;
    std::vector<const Sample *> Inputs;
    std::vector<Sample *> Outputs;
    UpdateInfoFn UpdateInfoCallback;
    int ID;
};
