// The three functions the host's loader looks up by name in libgremmel.so. Unmangled and
// the only symbols the library exports (module/exports.map hides everything else).
#pragma once

class TavrinPlugin;

extern "C" {
// A new module, made with new; the host destroys it through the virtual destructor.
__attribute__((visibility("default"))) TavrinPlugin *CreateInstance();
// The module's icon: a static XPM array of 194 strings, never freed.
__attribute__((visibility("default"))) const char **GetIcon();
// The module type number.
__attribute__((visibility("default"))) int GetID();
}
