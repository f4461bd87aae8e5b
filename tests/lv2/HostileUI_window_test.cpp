// The LV2 UI under a host that gets things wrong, on a real X server: a ui:parent that is
// no window, a parent destroyed while the UI still runs, and notify messages whose inner
// sizes claim more than the buffer holds. None of it may end the host process (Xlib's
// default error handler exits) or read past what the host gave: those bytes end where
// memory the process may not touch begins.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/UIHost.h"

namespace {

// Bytes laid out as atoms, field by field.
struct Bytes {
    std::vector<uint8_t> Data;
    template <class T>
    Bytes &Put(T v) {
        const auto *p = reinterpret_cast<const uint8_t *>(&v);
        Data.insert(Data.end(), p, p + sizeof v);
        return *this;
    }
    Bytes &Atom(uint32_t Size, uint32_t Type) { return Put(Size).Put(Type); }
    Bytes &Property(uint32_t Key, uint32_t Size, uint32_t Type) { return Put(Key).Put(uint32_t(0)).Atom(Size, Type); }
};

// Bytes that end where memory the process may not touch begins.
class Guarded {
public:
    explicit Guarded(const std::vector<uint8_t> &b) : Page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        Span = ((b.size() + Page - 1) / Page + 1) * Page;
        Base = static_cast<uint8_t *>(mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (Base == MAP_FAILED) throw std::bad_alloc();
        mprotect(Base + Span - Page, Page, PROT_NONE);
        Data = Base + Span - Page - b.size();
        std::memcpy(Data, b.data(), b.size());
    }
    ~Guarded() { munmap(Base, Span); }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    std::size_t Page, Span;
    uint8_t *Base;
    uint8_t *Data;
};

class HostileUITest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ready()) << "cannot load " << UIHost::BundleUi() << ": " << dlerror(); }

    // Instantiates a UI embedded under Parent, whatever Parent is.
    LV2UI_Handle OpenUnder(Window Parent) {
        const LV2_Feature MapF{LV2_URID__map, &Host.Map};
        const LV2_Feature ParentF{LV2_UI__parent, reinterpret_cast<void *>(static_cast<uintptr_t>(Parent))};
        const LV2_Feature *Features[] = {&MapF, &ParentF, nullptr};
        LV2UI_Widget w = nullptr;
        return Host.Descriptor->instantiate(Host.Descriptor, GREMMEL_URI_MIDI, GREMMEL_BINARY_DIR "/lv2/gremmel.lv2/",
                                            Write, nullptr, &w, Features);
    }
    static void Write(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void *) {}

    void Idle(int Passes) {
        for (int i = 0; i < Passes; ++i) Host.IdleAll();
    }

    UIHost Host;
};

}  // namespace

TEST_F(HostileUITest, AParentThatIsNoWindowIsRefused) {
    Window Gone = XCreateSimpleWindow(Host.Display, DefaultRootWindow(Host.Display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(Host.Display, Gone);
    const Pixmap NotAWindow = XCreatePixmap(Host.Display, DefaultRootWindow(Host.Display), 8, 8,
                                            static_cast<unsigned>(DefaultDepth(Host.Display, 0)));
    XSync(Host.Display, False);
    for (const Window Parent : {Gone, static_cast<Window>(NotAWindow), static_cast<Window>(0x7ffffff)}) {
        SCOPED_TRACE(Parent);
        LV2UI_Handle h = OpenUnder(Parent);
        EXPECT_EQ(h, nullptr);
        if (h) Host.Descriptor->cleanup(h);
    }
    XFreePixmap(Host.Display, NotAWindow);
    // The process lives on, and a UI under a real window still opens and runs.
    UIHost::Instance &ui = Host.Open();
    ASSERT_NE(ui.Handle, nullptr);
    Idle(20);
    EXPECT_TRUE(Host.Viewable(ui.Widget));
}

TEST_F(HostileUITest, AParentDestroyedBeforeCleanupEndsNothing) {
    // The host destroys its window, and ours inside it, then goes on using the UI: idle
    // calls, reports that redraw it, show and hide, and at last cleanup.
    for (const bool Shown : {false, true}) {
        SCOPED_TRACE(Shown ? "shown, hidden and shown again" : "left as it was");
        UIHost::Instance &ui = Host.Open();
        ASSERT_NE(ui.Handle, nullptr);
        Idle(10);
        XDestroyWindow(Host.Display, ui.Parent);
        ui.Parent = 0;
        XSync(Host.Display, False);
        Idle(10);
        Host.SendPattern(ui, 1, "O+O-.");
        Host.SendStatus(ui, 2, 7, 0.5f, 30, true);
        if (Shown) {
            Host.Shower->show(ui.Handle);
            Host.Shower->hide(ui.Handle);
            Host.Shower->show(ui.Handle);
        }
        Idle(10);
        Host.Close(ui);
    }
    UIHost::Instance &ui = Host.Open();
    ASSERT_NE(ui.Handle, nullptr);
    Idle(20);
    EXPECT_TRUE(Host.Viewable(ui.Widget));
}

TEST_F(HostileUITest, ReportsAreReadOnlyWithinTheBufferGiven) {
    const gremmelURIs &u = Host.URIs;
    const uint32_t Object = u.AtomObject, Int = u.AtomInt, String = u.AtomString;
    struct Case {
        const char *Name;
        Bytes Message;
    };
    Bytes Text;
    Text.Atom(8 + 24 + 16 + 8, Object).Put(uint32_t(0)).Put(u.PatternType);
    Text.Property(u.IndexKey, 4, Int).Put(int32_t(0)).Put(int32_t(0));
    Text.Property(u.TextKey, 1000, String).Put(uint64_t(0x4f4f4f4f4f4f4f4f));  // "OOOOOOOO", no end
    Bytes Number;
    Number.Atom(8 + 24 + 16, Object).Put(uint32_t(0)).Put(u.StatusType);
    Number.Property(u.CurrentKey, 4, Int).Put(int32_t(1)).Put(int32_t(0));
    Number.Property(u.GenerationsKey, 4, Int);
    Bytes Header;
    Header.Atom(8 + 8, Object).Put(uint32_t(0)).Put(u.StatusType).Put(u.CurrentKey).Put(uint32_t(0));
    Bytes Short;
    Short.Atom(4, Object).Put(uint32_t(0));
    Bytes Claim;
    Claim.Atom(4096, Object).Put(uint32_t(0)).Put(u.StatusType);
    const Case Cases[] = {
        {"a pattern text claiming more than the buffer", Text}, {"an Int value past its object", Number},
        {"a property header cut by its object", Header},        {"an object too short for its header", Short},
        {"an object claiming more than the buffer", Claim},
    };
    UIHost::Instance &ui = Host.Open();
    ASSERT_NE(ui.Handle, nullptr);
    Idle(10);
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.Name);
        Guarded g(c.Message.Data);
        Host.Descriptor->port_event(ui.Handle, 2, static_cast<uint32_t>(c.Message.Data.size()), u.AtomEventTransfer,
                                    g.Data);
        // A size short of the atom header itself.
        Host.Descriptor->port_event(ui.Handle, 2, 4, u.AtomEventTransfer, g.Data + c.Message.Data.size() - 4);
        Idle(5);
    }
    EXPECT_TRUE(Host.Viewable(ui.Widget));
}
