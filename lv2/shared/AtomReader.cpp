/*
 * Walks atom sequences and objects by byte offset, handing out a pointer only after comparing its
 * extent with the bytes left. Both event calls share the bounds check in EventAt, and the number
 * and flag readers share the type and size check in Body. Sizes are widened to 64 bits before
 * anything is added to them.
 */
#include "lv2/shared/AtomReader.h"

#include <cstring>
#include <limits>

namespace {

// Rounds up to the next multiple of 8, as atoms are laid out: 19 becomes 24, 24 stays. In 32 bits,
// a size close to the maximum would wrap to 0.
constexpr uint64_t Padded(uint64_t Size) { return (Size + 7) & ~uint64_t(7); }

// The event at Offset of a sequence body of BodySize bytes, if it lies whole inside.
const LV2_Atom_Event *EventAt(const LV2_Atom_Sequence *s, uint64_t Offset) {
    const uint64_t BodySize = s->atom.size;
    // Offset counts from the sequence body's start, the same bytes atom.size counts. Comparing
    // before subtracting keeps the unsigned difference from wrapping.
    if (BodySize < Offset || BodySize - Offset < sizeof(LV2_Atom_Event)) return nullptr;
    const auto *e = reinterpret_cast<const LV2_Atom_Event *>(reinterpret_cast<const uint8_t *>(&s->body) + Offset);
    // With 40 bytes of body and Offset 8, 32 remain; the event header takes 16, so its data may
    // have up to 16.
    if (BodySize - Offset - sizeof(LV2_Atom_Event) < e->body.size) return nullptr;
    return e;
}

template <class T>
bool Body(const LV2_Atom *a, LV2_URID Type, T &v) {
    if (!a || a->type != Type || a->size < sizeof(T)) return false;
    // Copies instead of casting, so the value's alignment doesn't matter. A body larger than T is
    // accepted and its first bytes are used.
    std::memcpy(&v, a + 1, sizeof v);
    return true;
}

}  // namespace

const LV2_Atom *AtomReader::Whole(const void *Buffer, uint64_t Size) {
    if (!Buffer || Size < sizeof(LV2_Atom)) return nullptr;
    const auto *a = static_cast<const LV2_Atom *>(Buffer);
    return Size - sizeof(LV2_Atom) < a->size ? nullptr : a;
}

const LV2_Atom_Event *AtomReader::FirstEvent(const LV2_Atom_Sequence *s) {
    return s ? EventAt(s, sizeof(LV2_Atom_Sequence_Body)) : nullptr;
}

const LV2_Atom_Event *AtomReader::NextEvent(const LV2_Atom_Sequence *s, const LV2_Atom_Event *e) {
    const uint64_t Offset =
        static_cast<uint64_t>(reinterpret_cast<const uint8_t *>(e) - reinterpret_cast<const uint8_t *>(&s->body));
    // e must come from this same sequence. A 3-byte MIDI event takes 16 + 3 = 19 bytes, so the
    // next starts 24 further on. After an unpadded last event the offset passes the end and
    // EventAt returns null.
    return EventAt(s, Offset + Padded(sizeof(LV2_Atom_Event) + uint64_t(e->body.size)));
}

void AtomReader::Get(const LV2_Atom_Object *o, std::initializer_list<Property> Wanted) {
    for (const Property &w : Wanted) *w.Value = nullptr;
    if (!o || o->atom.size < sizeof(LV2_Atom_Object_Body)) return;
    const auto *Begin = reinterpret_cast<const uint8_t *>(&o->body);
    const uint64_t Size = o->atom.size;
    uint64_t Offset = sizeof(LV2_Atom_Object_Body);
    // Offset never exceeds Size here, since the loop leaves before a step that would reach or pass
    // the end.
    while (Size - Offset >= sizeof(LV2_Atom_Property_Body)) {
        const auto *p = reinterpret_cast<const LV2_Atom_Property_Body *>(Begin + Offset);
        const uint64_t Length = sizeof(LV2_Atom_Property_Body) + uint64_t(p->value.size);
        if (Size - Offset < Length) return;
        // The null test makes the first of duplicate keys win.
        for (const Property &w : Wanted)
            if (w.Key == p->key && !*w.Value) *w.Value = &p->value;
        // The last property needs no padding after it.
        if (Size - Offset <= Padded(Length)) return;
        Offset += Padded(Length);
    }
}

const LV2_Atom_Object *AtomReader::Object(const LV2_Atom *a) const {
    if (!a || (a->type != URIs.AtomObject && a->type != URIs.AtomBlank) || a->size < sizeof(LV2_Atom_Object_Body))
        return nullptr;
    return reinterpret_cast<const LV2_Atom_Object *>(a);
}

double AtomReader::Number(const LV2_Atom *a) const {
    float f;
    double d;
    int32_t i;
    int64_t l;
    if (Body(a, URIs.AtomFloat, f)) return f;
    if (Body(a, URIs.AtomDouble, d)) return d;
    if (Body(a, URIs.AtomInt, i)) return i;
    if (Body(a, URIs.AtomLong, l)) return static_cast<double>(l);
    // Also the result for a numeric type whose body is too short.
    return std::numeric_limits<double>::quiet_NaN();
}

bool AtomReader::Int(const LV2_Atom *a, int32_t &v) const { return Body(a, URIs.AtomInt, v); }

bool AtomReader::Float(const LV2_Atom *a, float &v) const { return Body(a, URIs.AtomFloat, v); }

bool AtomReader::Flag(const LV2_Atom *a, bool &v) const {
    int32_t b;
    if (!Body(a, URIs.AtomBool, b)) return false;
    v = b != 0;
    return true;
}

bool AtomReader::String(const LV2_Atom *a, const char *&Text, std::size_t &Length) const {
    if (!a || a->type != URIs.AtomString) return false;
    // Text points into the atom, so it lasts only as long as the atom's buffer. It may lack a
    // terminator; go by Length, which is 0 for an empty body.
    Text = reinterpret_cast<const char *>(a + 1);
    Length = strnlen(Text, a->size);
    return true;
}
