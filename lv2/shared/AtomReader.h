// Reads the atoms a host (or the plug-in, for the UI) hands over without trusting any size
// inside them: an event, an object's header or a property is read only when it lies whole
// inside what encloses it, and a value only when its body is as large as its type. The
// first part cut short ends the walk; everything before it is read as usual.
// Used on midi_in in run() and on port_event in the UI: nothing here allocates. The reader
// only borrows the URIDs it compares types with; the atoms belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include <lv2/atom/atom.h>

#include "lv2/shared/gremmelURIs.h"

class AtomReader {
public:
    explicit AtomReader(const gremmelURIs &u) : URIs(u) {}

    // The atom at Buffer when Size bytes hold its header and all of its body, else null.
    static const LV2_Atom *Whole(const void *Buffer, uint64_t Size);

    // A sequence's events in order, each whole inside the sequence's own size; null at the
    // end or at the first event cut by it.
    static const LV2_Atom_Event *FirstEvent(const LV2_Atom_Sequence *s);
    static const LV2_Atom_Event *NextEvent(const LV2_Atom_Sequence *s, const LV2_Atom_Event *e);

    // One wanted property of an object: Value is set to the first property with this key.
    struct Property {
        LV2_URID Key;
        const LV2_Atom **Value;
    };
    // As lv2_atom_object_get, over the properties that lie whole inside o. The values
    // asked for are set to null first.
    static void Get(const LV2_Atom_Object *o, std::initializer_list<Property> Wanted);

    // a as an object (atom:Object, or atom:Blank of old) when its body holds the object
    // header, else null.
    const LV2_Atom_Object *Object(const LV2_Atom *a) const;
    // a's number, whichever numeric type it has; NaN when a is null or no number.
    double Number(const LV2_Atom *a) const;
    // a's value when it has that type and a body to match; false (v as it was) otherwise.
    bool Int(const LV2_Atom *a, int32_t &v) const;
    bool Float(const LV2_Atom *a, float &v) const;
    bool Flag(const LV2_Atom *a, bool &v) const;
    // A string's characters up to its first null or the end of its body.
    bool String(const LV2_Atom *a, const char *&Text, std::size_t &Length) const;

    const gremmelURIs &URIs;
};
