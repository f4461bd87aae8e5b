#include "lv2/ui/gremmelUI.h"

#include <cstring>
#include <string>
#include <utility>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/options/options.h>

#include "lv2/shared/AtomReader.h"
#include "lv2/shared/MapCheck.h"
// After the atom headers: Xlib's Bool macro would rename the forge's member.
#include <FL/Fl.H>
#include <FL/x.H>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/ui/WidgetDump.h"
#include "lv2/ui/gremmelUIWindow.h"

namespace {

// The toolkit opens an X connection of its own. Xlib's handlers are process-wide and were
// the host's: each error goes to the handler of the connection it came from. An error on
// ours (a ui:parent that is gone, our window destroyed with it) is never left to Xlib's
// default handler, which would end the host: only a handler the toolkit set sees it, and
// none while an embedded window goes, when such errors are expected.
XErrorHandler HostErrorHandler = nullptr;
XErrorHandler ToolkitErrorHandler = nullptr;
XIOErrorHandler HostIOErrorHandler = nullptr;
XIOErrorHandler ToolkitIOErrorHandler = nullptr;
Display *Own = nullptr;
bool QuietToolkitErrors = false;

int OnXError(Display *d, XErrorEvent *e) {
    if (d == Own) return ToolkitErrorHandler && !QuietToolkitErrors ? ToolkitErrorHandler(d, e) : 0;
    return HostErrorHandler ? HostErrorHandler(d, e) : 0;
}

int OnXIOError(Display *d) {
    const XIOErrorHandler h = d == Own && ToolkitIOErrorHandler ? ToolkitIOErrorHandler : HostIOErrorHandler;
    return h ? h(d) : 0;
}

// False when there is no X server: the toolkit would end the host process.
bool OpenToolkit() {
    if (fl_display) return true;
    // The routing comes before our connection's first request, whose error may come back
    // at any later one. Xlib's default handler, which ends the process, is where it
    // stands: XSetErrorHandler(nullptr) puts it back and returns the one before.
    static const XErrorHandler XlibError = [] {
        const XErrorHandler Before = XSetErrorHandler(nullptr);
        const XErrorHandler Default = XSetErrorHandler(Before);
        return Default;
    }();
    if (!HostErrorHandler) {
        HostErrorHandler = XSetErrorHandler(OnXError);
        HostIOErrorHandler = XSetIOErrorHandler(OnXIOError);
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    Own = d;
    fl_open_display(d);
    // Handlers the toolkit set for itself stay its own, behind the routing.
    const XErrorHandler Toolkit = XSetErrorHandler(OnXError);
    const XIOErrorHandler ToolkitIO = XSetIOErrorHandler(OnXIOError);
    if (Toolkit != OnXError && Toolkit != XlibError) ToolkitErrorHandler = Toolkit;
    if (ToolkitIO != OnXIOError) ToolkitIOErrorHandler = ToolkitIO;
    return true;
}

// Whether w is a window on our connection's server; any error is the routing's to quiet.
bool IsWindow(unsigned long w) {
    XWindowAttributes a;
    return XGetWindowAttributes(fl_display, static_cast<::Window>(w), &a) != 0;
}

LV2UI_Handle OnInstantiate(const LV2UI_Descriptor *, const char *PluginUri, const char *, LV2UI_Write_Function Write,
                           LV2UI_Controller Controller, LV2UI_Widget *Widget, const LV2_Feature *const *Features) {
    const LV2_URID_Map *Map = nullptr;
    unsigned long Parent = 0;
    const LV2UI_Resize *Resize = nullptr;
    const LV2_Options_Option *Options = nullptr;
    for (int i = 0; Features && Features[i]; ++i) {
        const LV2_Feature *f = Features[i];
        if (!std::strcmp(f->URI, LV2_URID__map))
            Map = static_cast<const LV2_URID_Map *>(f->data);
        else if (!std::strcmp(f->URI, LV2_UI__parent))
            Parent = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(f->data));
        else if (!std::strcmp(f->URI, LV2_UI__resize))
            Resize = static_cast<const LV2UI_Resize *>(f->data);
        else if (!std::strcmp(f->URI, LV2_OPTIONS__options))
            Options = static_cast<const LV2_Options_Option *>(f->data);
    }
    if (!Map || !Write) return nullptr;
    // The host's scale factor for its screen, a float, if it says one.
    double Scale = 0.0;
    const LV2_URID ScaleKey = Map->map(Map->handle, LV2_UI__scaleFactor),
                   FloatType = Map->map(Map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option *o = Options; o && o->key; ++o)
        if (o->key == ScaleKey && o->type == FloatType && o->size == sizeof(float) && o->value) {
            float v;
            std::memcpy(&v, o->value, sizeof v);
            if (v >= 0.5f && v <= 4.0f) Scale = v;
        }
    // Every URI the UI uses must map: URID 0 would send messages of no type.
    MapCheck Check(Map);
    gremmelURIs Needed;
    Needed.Map(&Check.Map);
    if (Check.Failed || !OpenToolkit()) return nullptr;
    // A parent that is no window could only hold a UI nobody sees.
    if (Parent && !IsWindow(Parent)) return nullptr;
    try {
        const bool Cv = PluginUri && !std::strcmp(PluginUri, GREMMEL_URI_CV);
        gremmelUI *UI = new gremmelUI(Write, Controller, Map, Parent, Resize, Cv, Scale);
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

// A trigger for each command's port.
template <std::size_t... k>
std::array<TriggerPulse, PatternCommands::Count> CommandTriggers(std::index_sequence<k...>) {
    return {TriggerPulse(gremmelPorts::CommandPorts[k])...};
}

}  // namespace

const LV2UI_Descriptor gremmelUI::Descriptor = {GREMMEL_URI_UI, OnInstantiate, OnCleanup, OnPortEvent, OnExtensionData};

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t Index) {
    return Index == 0 ? &gremmelUI::Descriptor : nullptr;
}

gremmelUI::gremmelUI(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map *map,
                     unsigned long parent, const LV2UI_Resize *resize, bool cv, double scale)
    : Write(write), Controller(controller), Cv(cv), Window(nullptr), Parent(parent), Resize(resize), Closed(false),
      Triggers(CommandTriggers(std::make_index_sequence<PatternCommands::Count>())) {
    URIs.Map(map);
    Window = new gremmelUIWindow(this, &Model, scale);
    if (Parent) {
        // Shown unmanaged, so no window manager frames it in the moment before it moves
        // into the host's window.
        Window->set_override();
        Window->show();
        XReparentWindow(fl_display, fl_xid(Window), static_cast<::Window>(Parent), 0, 0);
        XFlush(fl_display);
        Resized();
        WidgetDump::Write(Window);
    }
    SendRequest();
}

void gremmelUI::Resized() {
    if (Parent && Resize && Window) Resize->ui_resize(Resize->handle, Window->w(), Window->h());
}

gremmelUI::~gremmelUI() {
    // A trigger left at 1 would hide the next press's rising edge from the plug-in.
    for (TriggerPulse &t : Triggers)
        if (t.High) WriteControl(t.Port, 0.0f);
    // The host may have destroyed its window, and ours inside it, before this.
    XSync(fl_display, False);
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
    Forge.Object = URIs.AtomObject;
    LV2_Atom_Forge_Frame Frame;
    const LV2_Atom *Request =
        reinterpret_cast<const LV2_Atom *>(lv2_atom_forge_object(&Forge, &Frame, 0, URIs.RequestType));
    lv2_atom_forge_pop(&Forge, &Frame);
    Write(Controller, gremmelPorts::MidiIn, lv2_atom_total_size(Request), URIs.AtomEventTransfer, Request);
}

void gremmelUI::PortEvent(uint32_t Port, uint32_t Size, uint32_t Format, const void *Buffer) {
    // A control port's value, for the strip's controls.
    if (Format == 0 && Size == sizeof(float) && Buffer && Port != gremmelPorts::Notify) {
        float v;
        std::memcpy(&v, Buffer, sizeof v);
        Window->ShowPort(Port, v);
        return;
    }
    if (Port != gremmelPorts::Notify || Format != URIs.AtomEventTransfer) return;
    // Only what lies inside the Size bytes given is read, down to each property's value.
    const LV2_Atom_Object *o = AtomReader(URIs).Object(AtomReader::Whole(Buffer, Size));
    if (!o) return;
    if (o->body.otype == URIs.PatternType)
        ReadPattern(o);
    else if (o->body.otype == URIs.StatusType)
        ReadStatus(o);
}

void gremmelUI::ReadPattern(const LV2_Atom_Object *o) {
    const AtomReader Read(URIs);
    const LV2_Atom *Index, *Text;
    AtomReader::Get(o, {{URIs.IndexKey, &Index}, {URIs.TextKey, &Text}});
    int32_t n = -1;
    const char *s = nullptr;
    std::size_t Length = 0;
    if (!Read.Int(Index, n) || !Read.String(Text, s, Length) || n < 0 || n > 3) return;
    const LV2_Atom *Size;
    AtomReader::Get(o, {{URIs.SizeKey, &Size}});
    // A report without its length (or a length shorter than its text) is as long as its text.
    const double Said = Read.Number(Size);
    const long long Whole =
        Said >= double(Length) && Said < 1e12 ? static_cast<long long>(Said) : static_cast<long long>(Length);
    Model.Patterns[n].assign(s, Length);
    Model.Sizes[n] = Whole;
    ++Model.Versions[n];
    Model.Changed = true;
}

void gremmelUI::ReadStatus(const LV2_Atom_Object *o) {
    const AtomReader Read(URIs);
    const LV2_Atom *Current, *Generations, *Speed, *Mutation, *NoteCut, *Refused, *Refusal, *Position, *Plays;
    AtomReader::Get(o, {{URIs.PositionKey, &Position},
                        {URIs.PlaysKey, &Plays},
                        {URIs.CurrentKey, &Current},
                        {URIs.GenerationsKey, &Generations},
                        {URIs.SpeedKey, &Speed},
                        {URIs.MutationKey, &Mutation},
                        {URIs.NoteCutKey, &NoteCut},
                        {URIs.RefusedKey, &Refused},
                        {URIs.RefusalKey, &Refusal}});
    // Only the scalars are compared: a copy of the whole model would copy the four patterns too.
    const struct {
        int Current, Generations;
        float Speed;
        int Mutation;
        bool NoteCut;
        int Refused, Refusal, Position, Plays;
    } Before{Model.Current, Model.Generations, Model.Speed,    Model.Mutation, Model.NoteCut,
             Model.Refused, Model.Refusal,     Model.Position, Model.Plays};
    int32_t i;
    if (Read.Int(Current, i)) Model.Current = i;
    if (Read.Int(Generations, i)) Model.Generations = i;
    Read.Float(Speed, Model.Speed);
    if (Read.Int(Mutation, i)) Model.Mutation = i;
    Read.Flag(NoteCut, Model.NoteCut);
    if (Read.Int(Refused, i)) Model.Refused = i;
    if (Read.Int(Refusal, i)) Model.Refusal = i;
    if (Read.Int(Position, i)) Model.Position = i;
    if (Read.Int(Plays, i)) Model.Plays = i & 0xF;
    if (Model.Statuses++ > 0 && Model.Generations != Before.Generations) Model.WasGenerations = Before.Generations;
    // Most statuses only move the playing step, which is all that is drawn again then.
    if (Model.Current != Before.Current || Model.Generations != Before.Generations || Model.Speed != Before.Speed ||
        Model.Mutation != Before.Mutation || Model.NoteCut != Before.NoteCut || Model.Refused != Before.Refused ||
        Model.Refusal != Before.Refusal || Model.Plays != Before.Plays)
        Model.Changed = true;
    else if (Model.Position != Before.Position)
        Model.Moved = true;
}

int gremmelUI::Idle() {
    SendDueTriggers();
    const auto Now = std::chrono::steady_clock::now();
    if ((Model.Changed || Model.Moved) && Now - Refreshed >= std::chrono::seconds(1) / RefreshRate) {
        Refreshed = Now;
        Window->Refresh();
    }
    Fl::check();
    return Closed ? 1 : 0;
}

void gremmelUI::Show() {
    Closed = false;
    if (Parent)
        XMapWindow(fl_display, fl_xid(Window));
    else
        Window->show();
    WidgetDump::Write(Window);
}

// An embedded window is only unmapped: the host holds its id.
void gremmelUI::Hide() {
    if (Parent)
        XUnmapWindow(fl_display, fl_xid(Window));
    else
        Window->hide();
}

void gremmelUI::Close() {
    Hide();
    Closed = true;
}

void gremmelUI::WriteControl(uint32_t Port, float Value) { Write(Controller, Port, sizeof Value, 0, &Value); }

void gremmelUI::PressTrigger(uint32_t Port) {
    for (TriggerPulse &t : Triggers)
        if (t.Port == Port) t.Press();
    SendDueTriggers();
}

void gremmelUI::SendDueTriggers() {
    const TriggerPulse::Clock::time_point Now = TriggerPulse::Clock::now();
    float Value;
    for (TriggerPulse &t : Triggers)
        if (t.Next(Now, Value)) WriteControl(t.Port, Value);
}
