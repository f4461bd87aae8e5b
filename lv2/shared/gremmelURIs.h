// The URIs the gremmel LV2 plug-ins, their UI and their tests share: plug-in and UI URIs,
// the state property and the messages between DSP and UI, with their URIDs once mapped.
// Every instance (DSP or UI) maps its own set at instantiation; the map belongs to the host.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#define GREMMEL_URI_CV "urn:gremmel:cv"
#define GREMMEL_URI_MIDI "urn:gremmel:midi"
#define GREMMEL_URI_UI "urn:gremmel:ui"
#define GREMMEL_NS "urn:gremmel#"

struct gremmelURIs {
    // The state: the module's patch text, an atom:String.
    static constexpr const char *Patch = GREMMEL_NS "patch";
    // Beside it, the instance's random generator as text, an atom:String.
    static constexpr const char *Random = GREMMEL_NS "random";
    // UI -> DSP: "send me everything".
    static constexpr const char *Request = GREMMEL_NS "Request";
    // DSP -> UI: one pattern's string (its first DisplayLimit symbols) and full length.
    static constexpr const char *Pattern = GREMMEL_NS "Pattern";
    static constexpr const char *Index = GREMMEL_NS "index";
    static constexpr const char *Text = GREMMEL_NS "text";
    static constexpr const char *Size = GREMMEL_NS "size";
    // DSP -> UI: the settings and the generation count.
    static constexpr const char *Status = GREMMEL_NS "Status";
    static constexpr const char *Current = GREMMEL_NS "current";
    static constexpr const char *Generations = GREMMEL_NS "generations";
    static constexpr const char *Speed = GREMMEL_NS "speed";
    static constexpr const char *Mutation = GREMMEL_NS "mutation";
    static constexpr const char *NoteCut = GREMMEL_NS "noteCut";
    // ... and the refusals: how many, and the last one's reason (a Refusal code, 0 none).
    static constexpr const char *RefusedCount = GREMMEL_NS "refused";
    static constexpr const char *RefusalReason = GREMMEL_NS "refusal";
    // ... and which patterns play by the rule (see instrument/Phrase): an atom:Int, bit i
    // set when pattern i plays at the instance's scale, root and range.
    static constexpr const char *PlaysBits = GREMMEL_NS "plays";

    // The part of a pattern the window's display shows: 4096 lines of 19 symbols.
    static constexpr int DisplayLimit = 4096 * 19;

    void Map(const LV2_URID_Map *m) {
        auto u = [m](const char *Uri) { return m->map(m->handle, Uri); };
        AtomBlank = u(LV2_ATOM__Blank);
        AtomBool = u(LV2_ATOM__Bool);
        AtomDouble = u(LV2_ATOM__Double);
        AtomEventTransfer = u(LV2_ATOM__eventTransfer);
        AtomFloat = u(LV2_ATOM__Float);
        AtomInt = u(LV2_ATOM__Int);
        AtomLong = u(LV2_ATOM__Long);
        AtomObject = u(LV2_ATOM__Object);
        AtomSequence = u(LV2_ATOM__Sequence);
        AtomString = u(LV2_ATOM__String);
        MidiEvent = u(LV2_MIDI__MidiEvent);
        TimePosition = u(LV2_TIME__Position);
        TimeBar = u(LV2_TIME__bar);
        TimeBarBeat = u(LV2_TIME__barBeat);
        TimeBeat = u(LV2_TIME__beat);
        TimeBeatUnit = u(LV2_TIME__beatUnit);
        TimeBeatsPerBar = u(LV2_TIME__beatsPerBar);
        TimeBeatsPerMinute = u(LV2_TIME__beatsPerMinute);
        TimeFrame = u(LV2_TIME__frame);
        TimeSpeed = u(LV2_TIME__speed);
        PatchKey = u(Patch);
        RandomKey = u(Random);
        RequestType = u(Request);
        PatternType = u(Pattern);
        IndexKey = u(Index);
        TextKey = u(Text);
        SizeKey = u(Size);
        StatusType = u(Status);
        CurrentKey = u(Current);
        GenerationsKey = u(Generations);
        SpeedKey = u(Speed);
        MutationKey = u(Mutation);
        NoteCutKey = u(NoteCut);
        RefusedKey = u(RefusedCount);
        RefusalKey = u(RefusalReason);
        PlaysKey = u(PlaysBits);
    }

    LV2_URID AtomBool = 0, AtomEventTransfer = 0, AtomFloat = 0, AtomInt = 0, AtomLong = 0;
    LV2_URID AtomObject = 0, AtomSequence = 0, AtomString = 0, MidiEvent = 0, TimePosition = 0;
    LV2_URID PatchKey = 0, RequestType = 0, PatternType = 0, IndexKey = 0, TextKey = 0, SizeKey = 0;
    LV2_URID StatusType = 0, CurrentKey = 0, GenerationsKey = 0, SpeedKey = 0, MutationKey = 0;
    LV2_URID NoteCutKey = 0, RandomKey = 0, RefusedKey = 0, RefusalKey = 0, PlaysKey = 0;
    // The host's time position, for sync; hosts may send it as an atom:Blank of old.
    LV2_URID AtomBlank = 0, AtomDouble = 0, TimeBar = 0, TimeBarBeat = 0, TimeBeat = 0, TimeBeatUnit = 0;
    LV2_URID TimeBeatsPerBar = 0, TimeBeatsPerMinute = 0, TimeFrame = 0, TimeSpeed = 0;
};
