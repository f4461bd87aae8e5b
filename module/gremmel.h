// The pattern sequencer module as the synthesizer host loads it: the engine (player,
// commands, patch text) with its window. The window (GUI, a gremmelGUI) belongs to the
// host. Everything here runs on the thread that calls Execute: the window's callbacks
// reach the module only inside the event-loop pass that ends each block.
#pragma once

#include "module/gremmelEngine.h"

class gremmel : public gremmelEngine {
public:
    gremmel();
    ~gremmel() override;

    // The sample loop, then one non-blocking pass of the toolkit's event loop.
    void Execute() override;
    TavrinPluginGUI *CreateGUI() override;

private:
    // Shows pattern i's string in the window, when there is one.
    void ShowPattern(int i) override;
    void ShowValues() override;
};
