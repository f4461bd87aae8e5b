// A module that does nothing of its own: the plug-in base with empty overrides, for tests
// of the base, of the window base and of hosts. Derived stubs set Info or override what
// they need.
#pragma once

#include <iosfwd>

#include "framework/TavrinPlugin.h"

class StubModule : public TavrinPlugin {
public:
    void Execute() override {}
    TavrinPluginGUI *CreateGUI() override { return nullptr; }
    void StreamOut(std::ostream &) override {}
    void StreamIn(std::istream &) override {}
};
