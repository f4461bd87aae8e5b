// A small LV2 UI host for the UI's tests: loads gremmel_ui.so from the build's bundle with
// dlopen, maps URIDs, embeds each UI under an X window of its own connection (or lets the
// UI open a window of its own through the show interface), records every port write, and
// hands notify atoms to port_event. It can share a plug-in host's URID map, and pass a scale
// factor as the host's option. The UIs describe their windows' widgets into a folder of the
// host's own (Layout). No toolkit of its own: the UI's idle calls are the only event loop its
// windows get. Everything runs on the test's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "lv2/shared/gremmelURIs.h"
#include "support/WidgetLayout.h"
#include "support/XTest.h"
// Last: Xlib's macros (Bool, None) break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class UIHost {
public:
    using Clock = std::chrono::steady_clock;

    struct PortWrite {
        uint32_t Port;
        uint32_t Format;
        std::vector<uint8_t> Data;
        Clock::time_point At;
        float Value() const {
            float v = 0.0f;
            if (Format == 0 && Data.size() == sizeof v) std::memcpy(&v, Data.data(), sizeof v);
            return v;
        }
        const LV2_Atom *Atom() const { return reinterpret_cast<const LV2_Atom *>(Data.data()); }
    };

    struct Instance {
        UIHost *Host = nullptr;
        LV2UI_Handle Handle = nullptr;
        Window Parent = 0;
        Window Widget = 0;
        int Width = 0, Height = 0;  // as the UI asked through ui:resize
        LV2UI_Resize Resize{};
        bool Closed = false;
        std::vector<PortWrite> Writes;
        // Called with each write after it is recorded (e.g. to pass it on to a plug-in).
        std::function<void(const PortWrite &)> OnWrite;

        // Control writes to one port, in order.
        std::vector<float> Values(uint32_t Port) const {
            std::vector<float> v;
            for (const PortWrite &w : Writes)
                if (w.Port == Port && w.Format == 0) v.push_back(w.Value());
            return v;
        }
    };

    static const char *BundleUi() { return GREMMEL_BINARY_DIR "/lv2/gremmel.lv2/gremmel_ui.so"; }

    // With a map given, URIDs are the plug-in host's, so atoms pass between the two unchanged.
    explicit UIHost(const LV2_URID_Map *shared = nullptr) {
        char Folder[] = "/tmp/gremmel-ui-XXXXXX";
        if (mkdtemp(Folder)) {
            DumpFolder = Folder;
            setenv("GREMMEL_UI_DUMP", Folder, 1);
        }
        Library = dlopen(BundleUi(), RTLD_NOW | RTLD_LOCAL);
        if (!Library) return;
        auto Entry = reinterpret_cast<const LV2UI_Descriptor *(*)(uint32_t)>(dlsym(Library, "lv2ui_descriptor"));
        Descriptor = Entry ? Entry(0) : nullptr;
        if (Descriptor) {
            Idler = static_cast<const LV2UI_Idle_Interface *>(Descriptor->extension_data(LV2_UI__idleInterface));
            Shower = static_cast<const LV2UI_Show_Interface *>(Descriptor->extension_data(LV2_UI__showInterface));
        }
        // A window the UI destroyed (its own, shown and hidden) may still be asked about:
        // such errors are answers here, not faults. Set once, before any UI sets its own.
        static const bool Quiet = (XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; }), true);
        (void)Quiet;
        Display = XOpenDisplay(nullptr);
        Map.handle = this;
        Map.map = [](LV2_URID_Map_Handle h, const char *uri) { return static_cast<UIHost *>(h)->MapUri(uri); };
        if (shared) Map = *shared;
        Resize.handle = nullptr;
        // As a host does: its window takes the UI's size.
        Resize.ui_resize = [](LV2UI_Feature_Handle h, int w, int ht) {
            Instance *i = static_cast<Instance *>(h);
            i->Width = w;
            i->Height = ht;
            if (i->Parent && w > 0 && ht > 0) XResizeWindow(i->Host->Display, i->Parent, unsigned(w), unsigned(ht));
            XFlush(i->Host->Display);
            return 0;
        };
        URIs.Map(&Map);
    }

    ~UIHost() {
        for (std::unique_ptr<Instance> &i : Instances) Close(*i);
        if (Display) XCloseDisplay(Display);
        if (Library) dlclose(Library);
        if (!DumpFolder.empty()) {
            // No shell to go through; a folder that will not go is only left behind.
            std::error_code Ignored;
            std::filesystem::remove_all(DumpFolder, Ignored);
        }
    }

    // What the UI last said of window w's widgets (empty while it said nothing).
    WidgetLayout Layout(Window w) const {
        WidgetLayout l;
        l.Read(DumpFolder, w);
        return l;
    }
    // The columns of a piano roll of window w, counted from its notes' area's left, that the
    // screen shows in the colour rgb (0xRRGGBB) somewhere: where the playing step is lit.
    std::vector<int> ColumnsIn(Window w, const WidgetLayout::Widget &Roll, unsigned rgb) {
        std::vector<int> x;
        const xtest::Image img = GrabUi(w, Roll.AX, Roll.AY, Roll.AW, Roll.AH);
        const xtest::Rgb c{int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
        for (int i = 0; i < img.Width; ++i)
            for (int k = 0; k < img.Height; ++k)
                if (img.At(i, k) == c) {
                    x.push_back(i);
                    break;
                }
        return x;
    }
    // A widget of w by its label: its middle clicked. False when there is none.
    bool ClickLabelled(Window w, const std::string &Text) {
        const WidgetLayout l = Layout(w);
        const WidgetLayout::Widget *b = l.Labelled(Text);
        return b && Click(w, b->CX(), b->CY()) == 0;
    }

    bool Ready() const { return Descriptor && Idler && Shower && Display; }

    uint32_t MapUri(const char *uri) {
        auto it = Urids.find(uri);
        if (it != Urids.end()) return it->second;
        const uint32_t id = static_cast<uint32_t>(Urids.size() + 1);
        Urids.emplace(uri, id);
        return id;
    }

    // Opens a UI embedded under a new parent window at screen (x, y), or, with embed false,
    // a UI that opens its own window when shown; scale > 0 is given as ui:scaleFactor.
    Instance &Open(bool embed = true, int x = 40, int y = 40, float scale = 0.0f,
                   const char *plugin = GREMMEL_URI_MIDI) {
        Instances.emplace_back(new Instance);
        Instance &i = *Instances.back();
        i.Host = this;
        if (embed) {
            i.Parent = XCreateSimpleWindow(Display, DefaultRootWindow(Display), x, y, 300, 400, 0, 0, 0x303030);
            XMapWindow(Display, i.Parent);
            XSync(Display, False);
        }
        // The UI may ask for another size as long as it lives.
        i.Resize = Resize;
        i.Resize.handle = &i;
        LV2UI_Resize &r = i.Resize;
        const LV2_Feature MapF{LV2_URID__map, &Map};
        const LV2_Feature ParentF{LV2_UI__parent, reinterpret_cast<void *>(static_cast<uintptr_t>(i.Parent))};
        const LV2_Feature ResizeF{LV2_UI__resize, &r};
        const LV2_Options_Option Options[] = {{LV2_OPTIONS_INSTANCE, 0, Map.map(Map.handle, LV2_UI__scaleFactor),
                                               sizeof scale, Map.map(Map.handle, LV2_ATOM__Float), &scale},
                                              {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        const LV2_Feature OptionsF{LV2_OPTIONS__options, const_cast<LV2_Options_Option *>(Options)};
        std::vector<const LV2_Feature *> Features{&MapF, &ResizeF};
        if (scale > 0.0f) Features.push_back(&OptionsF);
        if (embed) Features.push_back(&ParentF);
        Features.push_back(nullptr);
        LV2UI_Widget w = nullptr;
        i.Handle = Descriptor->instantiate(Descriptor, plugin, GREMMEL_BINARY_DIR "/lv2/gremmel.lv2/", &UIHost::OnWrite,
                                           &i, &w, Features.data());
        i.Widget = static_cast<Window>(reinterpret_cast<uintptr_t>(w));
        return i;
    }

    void Close(Instance &i) {
        if (i.Handle) Descriptor->cleanup(i.Handle);
        i.Handle = nullptr;
        if (i.Parent) XDestroyWindow(Display, i.Parent);
        i.Parent = 0;
        XSync(Display, False);
    }

    // One idle call for every open UI; true when i's reported itself closed.
    void IdleAll() {
        for (std::unique_ptr<Instance> &u : Instances)
            if (u->Handle && !u->Closed) u->Closed = Idler->idle(u->Handle) != 0;
    }

    // Idles every open UI until cond holds or timeout seconds have passed.
    bool IdleUntil(const std::function<bool()> &cond, double timeout = 3.0) {
        const auto end = Clock::now() + std::chrono::duration<double>(timeout);
        for (;;) {
            IdleAll();
            if (cond()) return true;
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void IdleFor(double seconds) {
        IdleUntil([] { return false; }, seconds);
    }

    // A control port's value, as a host reports it.
    void SendPort(Instance &i, uint32_t port, float value) {
        Descriptor->port_event(i.Handle, port, sizeof value, 0, &value);
    }

    void Send(Instance &i, const LV2_Atom *a) {
        Descriptor->port_event(i.Handle, 2, lv2_atom_total_size(a), URIs.AtomEventTransfer, a);
    }

    // A Pattern report as the plug-in sends it: the text, of a pattern size long (its own
    // length when -1).
    void SendPattern(Instance &i, int index, const std::string &text, long long size = -1) {
        std::vector<uint8_t> buf(text.size() + 256);
        LV2_Atom_Forge f;
        lv2_atom_forge_init(&f, &Map);
        lv2_atom_forge_set_buffer(&f, buf.data(), buf.size());
        LV2_Atom_Forge_Frame frame;
        auto *a = reinterpret_cast<const LV2_Atom *>(lv2_atom_forge_object(&f, &frame, 0, URIs.PatternType));
        lv2_atom_forge_key(&f, URIs.IndexKey);
        lv2_atom_forge_int(&f, index);
        lv2_atom_forge_key(&f, URIs.TextKey);
        lv2_atom_forge_string(&f, text.data(), static_cast<uint32_t>(text.size()));
        lv2_atom_forge_key(&f, URIs.SizeKey);
        lv2_atom_forge_long(&f, size < 0 ? static_cast<int64_t>(text.size()) : size);
        lv2_atom_forge_pop(&f, &frame);
        Send(i, a);
    }

    void SendStatus(Instance &i, int current, int generations, float speed, int mutation, bool noteCut, int refused = 0,
                    int refusal = 0, int position = -1, int plays = -1) {
        uint8_t buf[256];
        LV2_Atom_Forge f;
        lv2_atom_forge_init(&f, &Map);
        lv2_atom_forge_set_buffer(&f, buf, sizeof buf);
        LV2_Atom_Forge_Frame frame;
        auto *a = reinterpret_cast<const LV2_Atom *>(lv2_atom_forge_object(&f, &frame, 0, URIs.StatusType));
        lv2_atom_forge_key(&f, URIs.CurrentKey);
        lv2_atom_forge_int(&f, current);
        lv2_atom_forge_key(&f, URIs.GenerationsKey);
        lv2_atom_forge_int(&f, generations);
        lv2_atom_forge_key(&f, URIs.SpeedKey);
        lv2_atom_forge_float(&f, speed);
        lv2_atom_forge_key(&f, URIs.MutationKey);
        lv2_atom_forge_int(&f, mutation);
        lv2_atom_forge_key(&f, URIs.NoteCutKey);
        lv2_atom_forge_bool(&f, noteCut);
        lv2_atom_forge_key(&f, URIs.RefusedKey);
        lv2_atom_forge_int(&f, refused);
        lv2_atom_forge_key(&f, URIs.RefusalKey);
        lv2_atom_forge_int(&f, refusal);
        lv2_atom_forge_key(&f, URIs.PositionKey);
        lv2_atom_forge_int(&f, position);
        // The plug-in's word on which patterns play, when the test gives one.
        if (plays >= 0) {
            lv2_atom_forge_key(&f, URIs.PlaysKey);
            lv2_atom_forge_int(&f, plays);
        }
        lv2_atom_forge_pop(&f, &frame);
        Send(i, a);
    }

    // Where the X server has window w's top-left corner on the screen.
    void Origin(Window w, int &x, int &y) {
        Window child;
        XSync(Display, False);
        XTranslateCoordinates(Display, w, DefaultRootWindow(Display), 0, 0, &x, &y, &child);
    }

    bool Viewable(Window w) {
        XWindowAttributes a;
        XSync(Display, False);
        return w && XGetWindowAttributes(Display, w, &a) && a.map_state == IsViewable;
    }

    // The viewable top-level windows with this title, and the first of them (or 0).
    std::vector<Window> TopLevels(const std::string &title) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        XSync(Display, False);
        if (!XQueryTree(Display, DefaultRootWindow(Display), &root, &parent, &children, &count)) return found;
        for (unsigned k = 0; k < count; ++k) {
            char *name = nullptr;
            if (XFetchName(Display, children[k], &name) && name) {
                if (title == name && Viewable(children[k])) found.push_back(children[k]);
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }
    Window FindTopLevel(const std::string &title) {
        const std::vector<Window> w = TopLevels(title);
        return w.empty() ? 0 : w.front();
    }

    // A rectangle of the screen, in screen coordinates: what a person sees.
    xtest::Image Grab(int x, int y, int w, int h) { return xtest::GrabScreen(Display, x, y, w, h); }

    // A rectangle of the UI's window, in its own coordinates.
    xtest::Image GrabUi(Window w, int x, int y, int wd, int ht) {
        int ox, oy;
        Origin(w, ox, oy);
        return Grab(ox + x, oy + y, wd, ht);
    }

    // A real click (xdotool) at (x, y) of window w. xdotool places the pointer relative to
    // the window itself, just before it clicks: a window its toolkit still moves after
    // mapping it is clicked where it is then, not where it was when the test looked.
    int Click(Window w, int x, int y) {
        return Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " + std::to_string(y) +
                   " click 1");
    }

    int Xdo(const std::string &args) {
        XSync(Display, False);
        return xtest::Xdotool(args);
    }

    void *Library = nullptr;
    const LV2UI_Descriptor *Descriptor = nullptr;
    const LV2UI_Idle_Interface *Idler = nullptr;
    const LV2UI_Show_Interface *Shower = nullptr;
    ::Display *Display = nullptr;
    LV2_URID_Map Map;
    LV2UI_Resize Resize;
    gremmelURIs URIs;
    std::map<std::string, uint32_t> Urids;
    std::string DumpFolder;
    std::vector<std::unique_ptr<Instance>> Instances;

private:
    static void OnWrite(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void *buffer) {
        Instance *i = static_cast<Instance *>(c);
        const uint8_t *b = static_cast<const uint8_t *>(buffer);
        i->Writes.push_back(PortWrite{port, format, std::vector<uint8_t>(b, b + size), Clock::now()});
        if (i->OnWrite) i->OnWrite(i->Writes.back());
    }
};
