// The LV2 UI and the real plug-in in one process: our lilv host runs the DSP, our UI host
// shows the UI, and between blocks the UI's port writes go to the plug-in and the plug-in's
// notify events to the UI, as a host does. The UI shows what the plug-in holds: reopened,
// it shows the same patterns and settings; two plug-ins with their UIs stay apart, and
// closing one UI leaves the other working; UIs opening and closing leave the playing alone.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/shared/gremmelPorts.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {
// Named before UIHost.h brings Xlib, whose None macro would take the enumerator's place.
constexpr LilvHost::WorkerKind NoWorker = LilvHost::WorkerKind::None;
}  // namespace

#include "support/UIHost.h"

namespace {

namespace P = gremmelPorts;

const xtest::Rgb Green = xtest::ToRgb(60);
const xtest::Rgb Lit = xtest::ToRgb(86);

struct Box {
    int X, Y, W, H;
};
const Box Displays[4] = {{4, 22, 90, 90}, {129, 22, 90, 90}, {4, 147, 90, 90}, {129, 147, 90, 90}};

// One plug-in and the UI open on it, if any.
struct Rig {
    std::unique_ptr<LilvHost> Dsp;
    UIHost::Instance *Ui = nullptr;
    size_t Passed = 0;  // UI writes already handed to the plug-in
    int Reports = 0;    // notify events handed to a UI
};

// Patterns grown from a fixed seed, stepping fast, on the first pattern that plays notes.
std::string GrownText() {
    srand(5);
    gremmelEngine e;
    e.Clear();
    for (int i = 0; i < 4; ++i) e.Push();
    e.StepTime = 0.002f;
    while (e.Current < 3 && e.Patterns[e.Current].CurrentString.find('O') == std::string::npos) ++e.Current;
    std::ostringstream Out;
    e.StreamOut(Out);
    return Out.str();
}

LV2_URID_Map SharedMap{nullptr, [](LV2_URID_Map_Handle, const char *uri) { return LilvHost::Map(uri); }};

class UIPluginTest : public ::testing::Test {
protected:
    UIPluginTest() : Host(&SharedMap) {}
    void SetUp() override { ASSERT_TRUE(Host.Ready()) << "cannot load " << UIHost::BundleUi(); }

    Rig &AddPlugin(LilvHost::WorkerKind Worker = LilvHost::WorkerKind::Thread) {
        Rigs.emplace_back(new Rig);
        Rig &r = *Rigs.back();
        r.Dsp.reset(new LilvHost(GREMMEL_URI_MIDI, 48000.0, Worker));
        // A new module's state, as the module window shows it first: no generation yet.
        r.Dsp->PlayAsModule();
        const std::string Rule = "1 1 01\n0 5 O.+o0\n\n";
        EXPECT_EQ(r.Dsp->RestoreText("2  0.5 0 0 0 0 0 2 0 0 64 64\n" + Rule + Rule + Rule + Rule), LV2_STATE_SUCCESS);
        return r;
    }
    void OpenUi(Rig &r, int x, int y) {
        r.Ui = &Host.Open(true, x, y);
        r.Passed = 0;
        ASSERT_NE(r.Ui->Handle, nullptr);
    }
    void CloseUi(Rig &r) {
        Host.Close(*r.Ui);
        r.Ui = nullptr;
    }

    // One block of every plug-in with its UI's writes before it and its reports after it,
    // then one idle call of every UI.
    void Cycle() {
        for (std::unique_ptr<Rig> &r : Rigs) {
            LilvHost &d = *r->Dsp;
            for (; r->Ui && r->Passed < r->Ui->Writes.size(); ++r->Passed) {
                const UIHost::PortWrite &w = r->Ui->Writes[r->Passed];
                if (w.Format == 0)
                    d.Set(d.Ports[w.Port].Symbol, w.Value());
                else if (w.Atom()->type == Host.URIs.AtomObject)
                    d.AddObject(0, reinterpret_cast<const LV2_Atom_Object *>(w.Atom())->body.otype);
            }
            d.Run(256);
            if (!r->Ui) continue;
            const auto *Seq = reinterpret_cast<const LV2_Atom_Sequence *>(d.Ports[P::Notify].AtomBuffer.data());
            if (Seq->atom.type != Host.URIs.AtomSequence) continue;
            LV2_ATOM_SEQUENCE_FOREACH (Seq, e) {
                Host.Descriptor->port_event(r->Ui->Handle, P::Notify, sizeof(LV2_Atom) + e->body.size,
                                            Host.URIs.AtomEventTransfer, &e->body);
                ++r->Reports;
            }
        }
        Host.IdleAll();
    }
    bool RunUntil(const std::function<bool()> &cond, double timeout = 5.0) {
        const auto end = UIHost::Clock::now() + std::chrono::duration<double>(timeout);
        for (;;) {
            Cycle();
            if (cond()) return true;
            if (UIHost::Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    xtest::Image Grab(Rig &r, const Box &b) { return Host.GrabUi(r.Ui->Widget, b.X, b.Y, b.W, b.H); }
    std::vector<std::vector<xtest::Rgb>> Screens(Rig &r) {
        std::vector<std::vector<xtest::Rgb>> s;
        for (const Box &d : Displays) s.push_back(Grab(r, d).Pixels);
        return s;
    }
    // Four green displays, each with the plug-in's text on it (at least its "0").
    bool Drawn(Rig &r) {
        for (const Box &d : Displays) {
            const xtest::Image img = Grab(r, d);
            const int green = img.Count(Green, 8);
            if (green < 60 * 60 || green == int(img.Pixels.size())) return false;
        }
        return true;
    }
    bool IsLit(Rig &r, int x, int y) { return xtest::Near(Host.GrabUi(r.Ui->Widget, x, y, 1, 1).At(0, 0), Lit, 8); }
    void Click(Rig &r, int x, int y) { ASSERT_EQ(Host.Click(r.Ui->Widget, x, y), 0); }

    UIHost Host;
    std::vector<std::unique_ptr<Rig>> Rigs;
};

TEST_F(UIPluginTest, AReopenedUiShowsTheSamePatternsAndSettings) {
    Rig &r = AddPlugin();
    OpenUi(r, 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Drawn(r); }));
    const auto fresh = Screens(r);

    for (int k = 1; k <= 4; ++k) {
        Click(r, 111, 36);  // "+"
        ASSERT_TRUE(RunUntil([&] { return r.Dsp->Get("generations") == float(k); })) << "push " << k;
    }
    Click(r, 84, 137);   // select 2
    Click(r, 191, 130);  // NoteCut
    ASSERT_TRUE(RunUntil([&] { return r.Dsp->Get("pattern") == 2.0f && r.Dsp->Get("note_cut") == 1.0f; }));
    RunFor(0.3);
    const auto grown = Screens(r);
    EXPECT_TRUE(grown != fresh);
    EXPECT_TRUE(IsLit(r, 84, 129));
    EXPECT_TRUE(IsLit(r, 191, 122));

    CloseUi(r);
    RunFor(0.1);
    OpenUi(r, 40, 40);
    EXPECT_TRUE(RunUntil([&] { return Screens(r) == grown; }));
    EXPECT_TRUE(IsLit(r, 84, 129));
    EXPECT_FALSE(IsLit(r, 104, 94));
    EXPECT_TRUE(IsLit(r, 191, 122));
}

TEST_F(UIPluginTest, TwoPluginsWithTheirUisStayApartAndClosingOneLeavesTheOther) {
    Rig &a = AddPlugin();
    Rig &b = AddPlugin();
    OpenUi(a, 40, 40);
    OpenUi(b, 400, 40);
    ASSERT_TRUE(RunUntil([&] { return Drawn(a) && Drawn(b); }));
    const auto aBefore = Screens(a), bBefore = Screens(b);

    Click(b, 111, 36);  // "+"
    ASSERT_TRUE(RunUntil([&] { return b.Dsp->Get("generations") == 1.0f && Screens(b) != bBefore; }));
    Click(a, 6 + 49, 123);  // "S" at three quarters
    ASSERT_TRUE(RunUntil([&] { return a.Dsp->Get("speed") > 0.6f; }));
    RunFor(0.2);
    EXPECT_EQ(a.Dsp->Get("generations"), 0.0f);
    EXPECT_EQ(b.Dsp->Get("speed"), 0.0f);
    EXPECT_TRUE(Screens(a) == aBefore);

    CloseUi(a);
    const auto bGrown = Screens(b);
    Click(b, 111, 36);
    EXPECT_TRUE(RunUntil([&] { return b.Dsp->Get("generations") == 2.0f && Screens(b) != bGrown; }));
    EXPECT_EQ(a.Dsp->Get("generations"), 0.0f);
}

// The same patch played twice, once while UIs open (each asking for everything) and close
// every 80 blocks: the same MIDI in every block.
TEST_F(UIPluginTest, OpeningAndClosingUisLeavesThePlayingAlone) {
    const std::string Text = GrownText();
    Rig &quiet = AddPlugin(NoWorker);
    Rig &shown = AddPlugin(NoWorker);
    for (Rig *r : {&quiet, &shown}) ASSERT_EQ(r->Dsp->RestoreText(Text), LV2_STATE_SUCCESS);
    int Notes = 0;
    for (int block = 0; block < 480; ++block) {
        if (block % 80 == 0) {
            if (shown.Ui)
                CloseUi(shown);
            else
                OpenUi(shown, 40, 40);
        }
        Cycle();
        ASSERT_TRUE(quiet.Dsp->MidiOut == shown.Dsp->MidiOut) << "block " << block;
        for (const MidiMessage &m : quiet.Dsp->MidiOut) Notes += (m.Bytes[0] & 0xF0) == 0x90;
    }
    EXPECT_GT(Notes, 10) << "the patch plays notes";
    EXPECT_GE(shown.Reports, 3 * 5) << "each UI got at least a Status and the four patterns";
}

}  // namespace
