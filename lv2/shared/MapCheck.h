// A host's urid:map seen through a wrapper that notes whether any URI came back as 0, which
// urid:map allows for a URI it cannot map. An instance that goes on with such a URID would
// write atoms and messages of no type, so instantiate refuses. Borrows the host's map.
#pragma once

#include <lv2/urid/urid.h>

struct MapCheck {
    explicit MapCheck(const LV2_URID_Map *h) : Host(h), Map{this, &MapCheck::Call} {}
    MapCheck(const MapCheck &) = delete;
    MapCheck &operator=(const MapCheck &) = delete;

    static LV2_URID Call(LV2_URID_Map_Handle h, const char *Uri) {
        MapCheck *c = static_cast<MapCheck *>(h);
        const LV2_URID Id = c->Host->map(c->Host->handle, Uri);
        if (!Id) c->Failed = true;
        return Id;
    }

    const LV2_URID_Map *Host;
    LV2_URID_Map Map;  // hand this to whatever maps, then look at Failed
    bool Failed = false;
};
