// One open LV2 UI of a gremmel plug-in: the module window (gremmelUIWindow) and the model
// it shows, which only the plug-in's notify reports fill (gremmelUIModel). Controls go to the
// plug-in as port writes, command presses as trigger pulses (TriggerPulse), and on opening
// the UI asks the plug-in for everything. Embedded under the host's ui:parent window, or a
// window of its own through the show interface; the host's idle calls run the toolkit.
// The UI owns its window and model; the host owns the UI and calls it on one thread.
#pragma once

#include <array>
#include <cstdint>

#include <lv2/ui/ui.h>

#include "instrument/PatternCommands.h"
#include "lv2/shared/gremmelURIs.h"
#include "lv2/ui/TriggerPulse.h"
#include "lv2/ui/gremmelUIModel.h"

class gremmelUIWindow;

class gremmelUI {
public:
    // parent is the host's X window to embed in, 0 for a window of its own; cv: attached to
    // the CV plug-in, whose later ports have other indices (gremmelPorts::Extra).
    gremmelUI(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map *map, unsigned long parent,
              const LV2UI_Resize *resize, bool cv);
    ~gremmelUI();
    gremmelUI(const gremmelUI &) = delete;
    gremmelUI &operator=(const gremmelUI &) = delete;

    // A message from the plug-in (a notify atom); anything else is ignored.
    void PortEvent(uint32_t Port, uint32_t Size, uint32_t Format, const void *Buffer);
    // Sends due trigger levels and runs one pass of the toolkit; non-zero once closed.
    int Idle();
    void Show();
    void Hide();
    // "X": hides the window; Idle reports the UI closed from then on.
    void Close();

    void WriteControl(uint32_t Port, float Value);
    void PressTrigger(uint32_t Port);
    // The X window handed to the host as the UI's widget.
    unsigned long WindowId();

    static const LV2UI_Descriptor Descriptor;

    LV2UI_Write_Function Write;
    LV2UI_Controller Controller;
    const bool Cv;
    gremmelURIs URIs;
    gremmelUIModel Model;
    gremmelUIWindow *Window;
    unsigned long Parent;
    bool Closed;
    // One a command, in the command table's order.
    std::array<TriggerPulse, PatternCommands::Count> Triggers;

private:
    void SendRequest();
    void ReadPattern(const LV2_Atom_Object *o);
    void ReadStatus(const LV2_Atom_Object *o);
    void SendDueTriggers();
};
