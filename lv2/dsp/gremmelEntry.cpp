// The C side of both gremmel plug-ins: the descriptors the host finds through
// lv2_descriptor, the features looked up at instantiation, and the worker and state
// interfaces, each handed to the instance or its exchange. The log is optional: without it
// refusals are only counted and shown.
#include <cstring>
#include <new>
#include <string>

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "instrument/HostNumber.h"
#include "lv2/dsp/gremmelLV2.h"
#include "lv2/shared/MapCheck.h"

namespace {

gremmelLV2 *Self(LV2_Handle h) { return static_cast<gremmelLV2 *>(h); }

LV2_Handle Instantiate(const LV2_Descriptor *d, double Rate, const char *, const LV2_Feature *const *Features) {
    const LV2_URID_Map *Map = nullptr;
    const LV2_Worker_Schedule *Schedule = nullptr;
    const LV2_Log_Log *Log = nullptr;
    for (int i = 0; Features && Features[i]; ++i) {
        if (!std::strcmp(Features[i]->URI, LV2_LOG__log)) Log = static_cast<const LV2_Log_Log *>(Features[i]->data);
        if (!std::strcmp(Features[i]->URI, LV2_URID__map)) Map = static_cast<const LV2_URID_Map *>(Features[i]->data);
        if (!std::strcmp(Features[i]->URI, LV2_WORKER__schedule))
            Schedule = static_cast<const LV2_Worker_Schedule *>(Features[i]->data);
    }
    if (!Map || !HostNumber::InRange(Rate, HostNumber::MinRate, HostNumber::MaxRate)) return nullptr;
    // Every URI the instance uses must map: URID 0 would make atoms of no type. The forge's
    // own come first: its atom:Sequence types both output ports in every block.
    MapCheck Check(Map);
    LV2_Atom_Forge Forge;
    lv2_atom_forge_init(&Forge, &Check.Map);
    gremmelURIs Needed;
    Needed.Map(&Check.Map);
    if (Check.Failed) return nullptr;
    try {
        // Seeded here, never in run(): entropy may block at boot.
        return new gremmelLV2(!std::strcmp(d->URI, GREMMEL_URI_CV), Rate, Map, Schedule, Xoshiro256::FromEntropy(),
                              Log);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void ConnectPort(LV2_Handle h, uint32_t Port, void *Data) { Self(h)->Connect(Port, Data); }
void RunInstance(LV2_Handle h, uint32_t n) { Self(h)->Run(n); }
void DeactivateInstance(LV2_Handle h) { Self(h)->Deactivate(); }
void Cleanup(LV2_Handle h) { delete Self(h); }

LV2_Worker_Status WorkCall(LV2_Handle h, LV2_Worker_Respond_Function Respond, LV2_Worker_Respond_Handle Handle,
                           uint32_t Size, const void *Data) {
    return Self(h)->Exchange.Work(Respond, Handle, Size, Data);
}

LV2_Worker_Status WorkResponseCall(LV2_Handle h, uint32_t Size, const void *Data) {
    return Self(h)->Exchange.Respond(Size, Data);
}

LV2_State_Status SaveCall(LV2_Handle h, LV2_State_Store_Function Store, LV2_State_Handle Handle, uint32_t,
                          const LV2_Feature *const *) {
    gremmelLV2 &p = *Self(h);
    std::string Text, RandomText;
    const LV2_State_Status Saved = p.Exchange.Save(Text, RandomText);
    if (Saved != LV2_STATE_SUCCESS) return Saved;
    const LV2_State_Status Stored = Store(Handle, p.URIs.PatchKey, Text.c_str(), Text.size() + 1, p.URIs.AtomString,
                                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (Stored != LV2_STATE_SUCCESS) return Stored;
    return Store(Handle, p.URIs.RandomKey, RandomText.c_str(), RandomText.size() + 1, p.URIs.AtomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status RestoreCall(LV2_Handle h, LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle, uint32_t,
                             const LV2_Feature *const *) {
    gremmelLV2 &p = *Self(h);
    std::size_t Size = 0;
    uint32_t Type = 0, Flags = 0;
    const void *Data = Retrieve(Handle, p.URIs.PatchKey, &Size, &Type, &Flags);
    // An empty map resets the plug-in.
    if (!Data) return p.Exchange.Reset();
    if (Type != p.URIs.AtomString) return p.Exchange.RefuseState(Refusal::StateNotText);
    std::size_t RandomSize = 0;
    const void *Random = Retrieve(Handle, p.URIs.RandomKey, &RandomSize, &Type, &Flags);
    if (Random && Type != p.URIs.AtomString) return p.Exchange.RefuseState(Refusal::StateNotText);
    return p.Exchange.Restore(static_cast<const char *>(Data), Size, static_cast<const char *>(Random), RandomSize);
}

const void *ExtensionData(const char *Uri) {
    static const LV2_Worker_Interface Worker = {WorkCall, WorkResponseCall, nullptr};
    static const LV2_State_Interface State = {SaveCall, RestoreCall};
    if (!std::strcmp(Uri, LV2_WORKER__interface)) return &Worker;
    if (!std::strcmp(Uri, LV2_STATE__interface)) return &State;
    return nullptr;
}

// 0 is the CV plug-in, 1 the MIDI plug-in.
const LV2_Descriptor Descriptors[] = {
    {GREMMEL_URI_CV, Instantiate, ConnectPort, nullptr, RunInstance, DeactivateInstance, Cleanup, ExtensionData},
    {GREMMEL_URI_MIDI, Instantiate, ConnectPort, nullptr, RunInstance, DeactivateInstance, Cleanup, ExtensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t Index) {
    return Index < sizeof Descriptors / sizeof Descriptors[0] ? &Descriptors[Index] : nullptr;
}
