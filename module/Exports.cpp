/*
 * Hands the host a fresh module, its icon and its type number.
 */
#include "module/Exports.h"

#include "module/gremmel.h"
#include "module/gremmelID.h"
#include "module/gremmelIcon.h"

TavrinPlugin *CreateInstance() { return new gremmel; }

const char **GetIcon() { return gremmelIcon; }

int GetID() { return GremmelID; }
