/*
 * Writes the status and the pattern texts to the notify port as atom objects, each kept pending by
 * a dirty flag or bit. End() calls Write() when something is pending; a flag is cleared only once
 * its object's last value went into the forge, so what finds no room waits for a later block. The
 * status goes first, and one text takes what room is left.
 */
#include "lv2/dsp/UiNotify.h"

#include <algorithm>
#include <string>

#include <lv2/atom/forge.h>

#include "lv2/dsp/PatternExchange.h"

// The URIs are held by reference, since gremmelLV2 maps them only after this constructor has run.
UiNotify::UiNotify(LV2_URID_Map *Map, const gremmelURIs &u) : URIs(u), Writer(Map) {}

void UiNotify::Write(PatternExchange &e) {
    gremmelEngine &Live = e.Live;
    LV2_Atom_Forge *Forge = Writer.Open();
    if (!Forge) return;
    LV2_Atom_Forge &f = *Forge;
    // Room for the whole report is checked first, so none is left half written: an event's
    // time, the object header, and nine keys with atoms of up to 16 bytes.
    constexpr uint32_t StatusRoom = sizeof(int64_t) + sizeof(LV2_Atom_Object) + 9 * (2 * sizeof(uint32_t) + 16);
    // That is 8 + 16 + 9 * 24 = 240 bytes, free after the 16-byte sequence head the forge has
    // already written.
    if (StatusDirty && f.size - f.offset >= StatusRoom) {
        LV2_Atom_Forge_Frame Object;
        if (lv2_atom_forge_frame_time(&f, 0) && lv2_atom_forge_object(&f, &Object, 0, URIs.StatusType)) {
            lv2_atom_forge_key(&f, URIs.CurrentKey);
            lv2_atom_forge_int(&f, Live.Current);
            lv2_atom_forge_key(&f, URIs.GenerationsKey);
            lv2_atom_forge_int(&f, Live.Generations);
            lv2_atom_forge_key(&f, URIs.SpeedKey);
            lv2_atom_forge_float(&f, Live.GetSpeed());
            lv2_atom_forge_key(&f, URIs.MutationKey);
            lv2_atom_forge_int(&f, Live.Mutation);
            lv2_atom_forge_key(&f, URIs.NoteCutKey);
            lv2_atom_forge_bool(&f, Live.NoteCut);
            lv2_atom_forge_key(&f, URIs.RefusedKey);
            lv2_atom_forge_int(&f, static_cast<int32_t>(e.Refused()));
            lv2_atom_forge_key(&f, URIs.PlaysKey);
            lv2_atom_forge_int(&f, static_cast<int32_t>(e.Plays()));
            lv2_atom_forge_key(&f, URIs.RefusalKey);
            lv2_atom_forge_int(&f, e.LastRefusal());
            lv2_atom_forge_key(&f, URIs.PositionKey);
            // The position goes last, so its success stands for the whole report.
            if (lv2_atom_forge_int(&f, Live.Position)) {
                StatusDirty = false;
                ShownPosition = Live.Position;
            }
            lv2_atom_forge_pop(&f, &Object);
        }
    }
    // The lowest set bit goes first: with 0b1100, pattern 2 now and 3 in a later block. The test
    // also keeps zero from __builtin_ctz, which is undefined for it.
    if (PatternsDirty) {
        // One pattern a block: each may carry up to 77824 symbols.
        const int i = __builtin_ctz(PatternsDirty);
        const std::string &s = Live.Patterns[i].CurrentString;
        constexpr uint32_t Overhead = 128;  // event, object and property headers, padding
        const uint32_t Room = f.size - f.offset;
        // Returning here keeps the unsigned Room - Overhead below from wrapping; the pattern's bit
        // stays set.
        if (Room <= Overhead) return;
        const uint32_t Length = static_cast<uint32_t>(
            std::min<std::size_t>({s.size(), std::size_t(gremmelURIs::DisplayLimit), std::size_t(Room - Overhead)}));
        LV2_Atom_Forge_Frame Object;
        if (lv2_atom_forge_frame_time(&f, 0) && lv2_atom_forge_object(&f, &Object, 0, URIs.PatternType)) {
            lv2_atom_forge_key(&f, URIs.IndexKey);
            lv2_atom_forge_int(&f, i);
            lv2_atom_forge_key(&f, URIs.SizeKey);
            // The full length, since the text after it may be cut.
            lv2_atom_forge_long(&f, static_cast<int64_t>(s.size()));
            lv2_atom_forge_key(&f, URIs.TextKey);
            if (lv2_atom_forge_string(&f, s.data(), Length)) PatternsDirty &= ~(1u << i);
            lv2_atom_forge_pop(&f, &Object);
        }
    }
}
