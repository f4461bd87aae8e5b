/*
 * Runs a toolkit window as an LV2 UI on X11, either embedded in a host's window or on its own. The
 * host enters through the C callbacks in the descriptor, which pass on to a gremmelUI instance.
 * Messages from the plug-in come in through PortEvent and update the model the window shows, while
 * control values and trigger pulses go out through the host's write function. Idle drives the
 * rest: it sends trigger steps that have come due and lets the toolkit handle its events.
 * Instances share one X connection and the error handlers around it.
 */
#include "lv2/gremmelUI.h"

#include <cstring>
#include <string>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
// After the atom headers: Xlib's Bool macro would rename the forge's member.
#include <FL/Fl.H>
#include <FL/x.H>

#include "lv2/gremmelPorts.h"
#include "lv2/gremmelUIWindow.h"

namespace {

// The toolkit opens an X connection of its own and sets Xlib's handlers, which are
// process-wide and were the host toolkit's. Each error goes to the handler of the
// connection it came from; while an embedded window goes, errors on ours are expected.
XErrorHandler HostErrorHandler = nullptr;
XErrorHandler ToolkitErrorHandler = nullptr;
XIOErrorHandler HostIOErrorHandler = nullptr;
XIOErrorHandler ToolkitIOErrorHandler = nullptr;
bool QuietToolkitErrors = false;

// The return value means nothing to Xlib here. The display alone decides the handler, so the
// host's own errors still reach the host's handler while ours are silenced.
int OnXError(Display *d, XErrorEvent *e) {
    if (d == fl_display && QuietToolkitErrors) return 0;
    const XErrorHandler h = d == fl_display ? ToolkitErrorHandler : HostErrorHandler;
    return h ? h(d, e) : 0;
}

// QuietToolkitErrors has no say here: Xlib ends the process once an I/O error handler returns, so
// a lost connection can't be passed over.
int OnXIOError(Display *d) {
    const XIOErrorHandler h = d == fl_display ? ToolkitIOErrorHandler : HostIOErrorHandler;
    return h ? h(d) : 0;
}

// False when there is no X server: the toolkit would end the host process.
bool OpenToolkit() {
    // Also keeps the handlers from being installed twice: a second pass would save OnXError as the
    // host's handler, and it would then call itself.
    if (fl_display) return true;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    // Setting null returns the host's handler. It must be fetched before fl_open_display puts the
    // toolkit's in its place; the XSetErrorHandler call after that returns the toolkit's.
    const XErrorHandler Host = XSetErrorHandler(nullptr);
    const XIOErrorHandler HostIO = XSetIOErrorHandler(nullptr);
    fl_open_display(d);
    ToolkitErrorHandler = XSetErrorHandler(OnXError);
    ToolkitIOErrorHandler = XSetIOErrorHandler(OnXIOError);
    HostErrorHandler = Host;
    HostIOErrorHandler = HostIO;
    return true;
}

// A missing value and one of another type both come out null, so callers need a single test.
const LV2_Atom *Typed(const LV2_Atom *a, LV2_URID Type) { return a && a->type == Type ? a : nullptr; }

LV2UI_Handle OnInstantiate(const LV2UI_Descriptor *, const char *, const char *, LV2UI_Write_Function Write,
                           LV2UI_Controller Controller, LV2UI_Widget *Widget, const LV2_Feature *const *Features) {
    const LV2_URID_Map *Map = nullptr;
    unsigned long Parent = 0;
    const LV2UI_Resize *Resize = nullptr;
    // The feature array ends with a null entry, and the array itself may be null. For ui:parent
    // the data pointer is the window id itself, not the address of one.
    for (int i = 0; Features && Features[i]; ++i) {
        const LV2_Feature *f = Features[i];
        if (!std::strcmp(f->URI, LV2_URID__map))
            Map = static_cast<const LV2_URID_Map *>(f->data);
        else if (!std::strcmp(f->URI, LV2_UI__parent))
            Parent = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(f->data));
        else if (!std::strcmp(f->URI, LV2_UI__resize))
            Resize = static_cast<const LV2UI_Resize *>(f->data);
    }
    // OpenToolkit comes last, so no X connection is opened for a host that lacks the URID map or
    // the write function.
    if (!Map || !Write || !OpenToolkit()) return nullptr;
    try {
        gremmelUI *UI = new gremmelUI(Write, Controller, Map, Parent, Resize);
        // The widget of an embedded UI is its X window id. Without a parent the window is not
        // shown yet and has no id, so the host gets null and uses the show interface.
        if (Widget) *Widget = Parent ? reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(UI->WindowId())) : nullptr;
        return UI;
    } catch (...) {
        return nullptr;
    }
}

void OnCleanup(LV2UI_Handle h) { delete static_cast<gremmelUI *>(h); }

// Nothing the toolkit or the model throws may cross into the host; a message that could not
// be shown leaves the window as it was.
void OnPortEvent(LV2UI_Handle h, uint32_t Port, uint32_t Size, uint32_t Format, const void *Buffer) {
    try {
        static_cast<gremmelUI *>(h)->PortEvent(Port, Size, Format, Buffer);
    } catch (...) {}
}

int OnIdle(LV2UI_Handle h) {
    try {
        return static_cast<gremmelUI *>(h)->Idle();
    } catch (...) {
        // Zero tells the host that the UI is still open, so one failed round doesn't end it.
        return 0;
    }
}

int OnShow(LV2UI_Handle h) {
    static_cast<gremmelUI *>(h)->Show();
    return 0;
}

int OnHide(LV2UI_Handle h) {
    static_cast<gremmelUI *>(h)->Hide();
    return 0;
}

const LV2UI_Idle_Interface IdleInterface = {OnIdle};
const LV2UI_Show_Interface ShowInterface = {OnShow, OnHide};

const void *OnExtensionData(const char *Uri) {
    if (!std::strcmp(Uri, LV2_UI__idleInterface)) return &IdleInterface;
    if (!std::strcmp(Uri, LV2_UI__showInterface)) return &ShowInterface;
    return nullptr;
}

}  // namespace

const LV2UI_Descriptor gremmelUI::Descriptor = {GREMMEL_URI_UI, OnInstantiate, OnCleanup, OnPortEvent, OnExtensionData};

// Hosts count up from 0 until they get null, so the null for index 1 ends the list.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t Index) {
    return Index == 0 ? &gremmelUI::Descriptor : nullptr;
}

gremmelUI::gremmelUI(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map *map,
                     unsigned long parent, const LV2UI_Resize *resize)
    : Write(write), Controller(controller), Window(nullptr), Parent(parent),
      Closed(false), Triggers{TriggerPulse(gremmelPorts::Push), TriggerPulse(gremmelPorts::Clear),
                              TriggerPulse(gremmelPorts::Breed), TriggerPulse(gremmelPorts::Undo),
                              TriggerPulse(gremmelPorts::Redo)} {
    URIs.Map(map);
    // The window keeps company with Model and this instance, so it is made in the body, once the
    // members are initialised.
    Window = new gremmelUIWindow(this, &Model, Parent != 0);
    if (Parent) {
        // Shown unmanaged, so no window manager frames it in the moment before it moves
        // into the host's window.
        Window->set_override();
        // The X window must exist before it can be reparented, and fl_xid has an id to give only
        // after show().
        Window->show();
        XReparentWindow(fl_display, fl_xid(Window), static_cast<::Window>(Parent), 0, 0);
        XFlush(fl_display);
        if (resize) resize->ui_resize(resize->handle, Window->w(), Window->h());
    }
    // Comes last, because the answer arrives through PortEvent, which needs the URIDs mapped and
    // Window set.
    SendRequest();
}

gremmelUI::~gremmelUI() {
    // A trigger left at 1 would hide the next press's rising edge from the plug-in.
    for (TriggerPulse &t : Triggers)
        if (t.High) WriteControl(t.Port, 0.0f);
    // The host may have destroyed its window, and ours inside it, before this.
    XSync(fl_display, False);
    // X errors arrive late. The XSync before this delivers earlier ones to the toolkit's handler,
    // and the one after the delete collects those of the teardown while the flag is still set.
    QuietToolkitErrors = Parent != 0;
    delete Window;
    XSync(fl_display, False);
    QuietToolkitErrors = false;
}

unsigned long gremmelUI::WindowId() { return Window->shown() ? fl_xid(Window) : 0; }

void gremmelUI::SendRequest() {
    uint8_t Buffer[64];
    LV2_Atom_Forge Forge;
    lv2_atom_forge_set_buffer(&Forge, Buffer, sizeof Buffer);
    // The forge is never initialised from a map, so this is the only type it knows. That is enough
    // for an object without properties; forging any other atom here needs its URID set as well.
    Forge.Object = URIs.AtomObject;
    LV2_Atom_Forge_Frame Frame;
    const LV2_Atom *Request =
        reinterpret_cast<const LV2_Atom *>(lv2_atom_forge_object(&Forge, &Frame, 0, URIs.RequestType));
    lv2_atom_forge_pop(&Forge, &Frame);
    // The size counts the atom header: 8 bytes of header and 8 of object body make 16, well within
    // Buffer.
    Write(Controller, gremmelPorts::MidiIn, lv2_atom_total_size(Request), URIs.AtomEventTransfer, Request);
}

void gremmelUI::PortEvent(uint32_t Port, uint32_t Size, uint32_t Format, const void *Buffer) {
    if (Port != gremmelPorts::Notify || Format != URIs.AtomEventTransfer || !Buffer) return;
    const LV2_Atom *a = static_cast<const LV2_Atom *>(Buffer);
    // The first test guarantees that the subtraction can't wrap and that the header can be read.
    // With Size 40, a body of up to 32 bytes passes and one of 33 is dropped.
    if (Size < sizeof(LV2_Atom_Object) || a->type != URIs.AtomObject || a->size < sizeof(LV2_Atom_Object_Body) ||
        Size - sizeof(LV2_Atom) < a->size)
        return;
    const LV2_Atom_Object *o = reinterpret_cast<const LV2_Atom_Object *>(a);
    if (o->body.otype == URIs.PatternType)
        ReadPattern(o);
    else if (o->body.otype == URIs.StatusType)
        ReadStatus(o);
}

void gremmelUI::ReadPattern(const LV2_Atom_Object *o) {
    const LV2_Atom *Index = nullptr, *Text = nullptr;
    // The 0 ends the argument list. Keys not found leave their pointers alone, hence the null
    // initialisers.
    lv2_atom_object_get(o, URIs.IndexKey, &Index, URIs.TextKey, &Text, 0);
    Index = Typed(Index, URIs.AtomInt);
    Text = Typed(Text, URIs.AtomString);
    if (!Index || !Text) return;
    const int n = reinterpret_cast<const LV2_Atom_Int *>(Index)->body;
    // Patterns has four entries, and n indexes it straight from the message.
    if (n < 0 || n > 3) return;
    const char *s = static_cast<const char *>(LV2_ATOM_BODY_CONST(Text));
    std::string &Pattern = Model.Patterns[n];
    // An atom string's size includes its terminator, so "abc" has size 4 and gives 3 characters.
    // The bound also covers text without a terminator.
    Pattern.assign(s, strnlen(s, Text->size));
    Window->SetDisplayText(n, Pattern);
}

void gremmelUI::ReadStatus(const LV2_Atom_Object *o) {
    const LV2_Atom *Current = nullptr, *Generations = nullptr, *Speed = nullptr, *Mutation = nullptr,
                   *NoteCut = nullptr, *Refused = nullptr, *Refusal = nullptr;
    lv2_atom_object_get(o, URIs.CurrentKey, &Current, URIs.GenerationsKey, &Generations, URIs.SpeedKey, &Speed,
                        URIs.MutationKey, &Mutation, URIs.NoteCutKey, &NoteCut, URIs.RefusedKey, &Refused,
                        URIs.RefusalKey, &Refusal, 0);
    // Each field is taken on its own, so a status that lacks one leaves the model's previous value
    // standing.
    if ((Current = Typed(Current, URIs.AtomInt))) Model.Current = reinterpret_cast<const LV2_Atom_Int *>(Current)->body;
    if ((Generations = Typed(Generations, URIs.AtomInt)))
        Model.Generations = reinterpret_cast<const LV2_Atom_Int *>(Generations)->body;
    if ((Speed = Typed(Speed, URIs.AtomFloat))) Model.Speed = reinterpret_cast<const LV2_Atom_Float *>(Speed)->body;
    if ((Mutation = Typed(Mutation, URIs.AtomInt)))
        Model.Mutation = reinterpret_cast<const LV2_Atom_Int *>(Mutation)->body;
    if ((NoteCut = Typed(NoteCut, URIs.AtomBool)))
        Model.NoteCut = reinterpret_cast<const LV2_Atom_Bool *>(NoteCut)->body != 0;
    if ((Refused = Typed(Refused, URIs.AtomInt))) Model.Refused = reinterpret_cast<const LV2_Atom_Int *>(Refused)->body;
    if ((Refusal = Typed(Refusal, URIs.AtomInt))) Model.Refusal = reinterpret_cast<const LV2_Atom_Int *>(Refusal)->body;
    // The window reads the model back on its next draw.
    Model.Changed = true;
    // Only marks the window as damaged; the drawing is done later, from Fl::check.
    Window->redraw();
}

int gremmelUI::Idle() {
    // Fl::check handles what is pending without waiting, so the host's idle call returns promptly.
    // The host's calling rate therefore limits how finely pulses are timed.
    SendDueTriggers();
    Fl::check();
    return Closed ? 1 : 0;
}

// Closed has to be cleared, or the next Idle would report a reopened window as closed.
void gremmelUI::Show() {
    Closed = false;
    if (Parent)
        XMapWindow(fl_display, fl_xid(Window));
    else
        Window->show();
}

// An embedded window is only unmapped: the host holds its id.
void gremmelUI::Hide() {
    if (Parent)
        XUnmapWindow(fl_display, fl_xid(Window));
    else
        Window->hide();
}

// Deletes nothing: the next Idle returns 1, and the instance lives until the host calls cleanup.
void gremmelUI::Close() {
    Hide();
    Closed = true;
}

// Format 0 means a plain float control value, with a size of exactly 4 bytes.
void gremmelUI::WriteControl(uint32_t Port, float Value) { Write(Controller, Port, sizeof Value, 0, &Value); }

void gremmelUI::PressTrigger(uint32_t Port) {
    for (TriggerPulse &t : Triggers)
        if (t.Port == Port) t.Press();
    // Sends what is due at once instead of waiting for the next Idle.
    SendDueTriggers();
}

void gremmelUI::SendDueTriggers() {
    const TriggerPulse::Clock::time_point Now = TriggerPulse::Clock::now();
    float Value;
    // Each trigger writes at most one value per call, so the 1 and the 0 of a pulse go out in
    // separate calls and the host can see both.
    for (TriggerPulse &t : Triggers)
        if (t.Next(Now, Value)) WriteControl(t.Port, Value);
}
