// The LV2 UI and the real plug-in in one process: our lilv host runs the DSP, our UI host
// shows the UI, and between blocks the UI's port writes go to the plug-in and the plug-in's
// notify events to the UI, as a host does. The UI shows what the plug-in holds: reopened,
// it shows the same patterns and settings; two plug-ins with their UIs stay apart, and
// closing one UI leaves the other working; UIs opening and closing leave the playing alone;
// the playing step moves across the piano roll as the plug-in plays.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/ui/PianoRoll.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {
// Named before UIHost.h brings Xlib, whose None macro would take the enumerator's place.
constexpr LilvHost::WorkerKind NoWorker = LilvHost::WorkerKind::None;
}  // namespace

#include "support/UIHost.h"

namespace {

namespace P = gremmelPorts;

using Widget = WidgetLayout::Widget;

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

    WidgetLayout Layout(Rig &r) { return Host.Layout(r.Ui->Widget); }
    // What the window says of the patterns: each roll's length (its label's first line, the
    // steps drawn) and selection.
    std::vector<std::string> Patterns(Rig &r) {
        std::vector<std::string> s;
        for (const Widget &w : Layout(r).Rolls())
            s.push_back(w.Text.substr(0, w.Text.find('|')) + " " + std::to_string(w.Steps) + " " +
                        std::to_string(w.Value));
        return s;
    }
    // Everything it says, every widget's label and value, but what the last command did: a
    // UI opened since has seen no command.
    std::vector<std::string> Said(Rig &r) {
        std::vector<std::string> s;
        for (const Widget &w : Layout(r).Widgets)
            s.push_back((w.Text.rfind("Generation ", 0) == 0 ? "" : w.Text) + " " + std::to_string(w.Value));
        return s;
    }
    // The four patterns have come: each small roll says its length.
    bool Drawn(Rig &r) {
        const std::vector<Widget> Rolls = Layout(r).Rolls();
        if (Rolls.size() != 5) return false;
        for (int i = 1; i < 5; ++i)
            if (Rolls[i].Text.empty()) return false;
        return true;
    }
    void Click(Rig &r, const Widget &w, int x = -1) {
        ASSERT_EQ(Host.Click(r.Ui->Widget, x < 0 ? w.CX() : x, w.CY()), 0);
    }
    void Click(Rig &r, const std::string &Label) {
        const WidgetLayout l = Layout(r);
        ASSERT_NE(l.Labelled(Label), nullptr) << Label;
        Click(r, *l.Labelled(Label));
    }
    // The columns of the big roll lit as the playing step, as the screen shows them.
    std::vector<int> Lit(Rig &r) {
        const std::vector<Widget> Rolls = Layout(r).Rolls();
        return Rolls.empty() ? std::vector<int>() : Host.ColumnsIn(r.Ui->Widget, Rolls[0], PianoRoll::PlayingColumn);
    }

    UIHost Host;
    std::vector<std::unique_ptr<Rig>> Rigs;
};

TEST_F(UIPluginTest, AReopenedUiShowsTheSamePatternsAndSettings) {
    Rig &r = AddPlugin();
    OpenUi(r, 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Drawn(r); }));
    const auto fresh = Patterns(r);

    for (int k = 1; k <= 4; ++k) {
        Click(r, "Push");
        ASSERT_TRUE(RunUntil([&] { return r.Dsp->Get("generations") == float(k); })) << "push " << k;
    }
    Click(r, Layout(r).Rolls()[3]);  // the third pattern
    Click(r, "NoteCut");
    ASSERT_TRUE(RunUntil([&] { return r.Dsp->Get("pattern") == 2.0f && r.Dsp->Get("note_cut") == 1.0f; }));
    ASSERT_TRUE(RunUntil([&] { return Layout(r).Labelled("Generations: 4") != nullptr; }));
    const auto grown = Said(r);
    EXPECT_TRUE(Patterns(r) != fresh);
    EXPECT_EQ(Layout(r).Rolls()[3].Value, 1.0);
    EXPECT_EQ(Layout(r).Labelled("NoteCut")->Value, 1.0);

    CloseUi(r);
    RunFor(0.1);
    OpenUi(r, 40, 40);
    EXPECT_TRUE(RunUntil([&] { return Said(r) == grown; })) << testing::PrintToString(Said(r));
}

TEST_F(UIPluginTest, TwoPluginsWithTheirUisStayApartAndClosingOneLeavesTheOther) {
    Rig &a = AddPlugin();
    Rig &b = AddPlugin();
    OpenUi(a, 0, 0);
    OpenUi(b, 0, 440);
    ASSERT_TRUE(RunUntil([&] { return Drawn(a) && Drawn(b); }));
    const auto aBefore = Patterns(a), bBefore = Patterns(b);

    Click(b, "Push");
    ASSERT_TRUE(RunUntil([&] { return b.Dsp->Get("generations") == 1.0f && Patterns(b) != bBefore; }));
    const Widget Speed = *Layout(a).ControlOf("Speed");
    Click(a, Speed, Speed.X + Speed.W * 3 / 4);  // at three quarters
    ASSERT_TRUE(RunUntil([&] { return a.Dsp->Get("speed") > 0.6f; }));
    RunFor(0.2);
    EXPECT_EQ(a.Dsp->Get("generations"), 0.0f);
    EXPECT_EQ(b.Dsp->Get("speed"), 0.0f);
    EXPECT_EQ(Patterns(a), aBefore);

    CloseUi(a);
    const auto bGrown = Patterns(b);
    Click(b, "Push");
    EXPECT_TRUE(RunUntil([&] { return b.Dsp->Get("generations") == 2.0f && Patterns(b) != bGrown; }))
        << b.Dsp->Get("generations") << testing::PrintToString(Patterns(b));
    EXPECT_EQ(a.Dsp->Get("generations"), 0.0f);
}

// Two screenshots a while apart: the lit column has moved with the player. A step every
// twentieth of a second at the module's speed.
TEST_F(UIPluginTest, ThePlayingStepMovesAcrossTheRollAsThePluginPlays) {
    Rig &r = AddPlugin();
    r.Dsp->Set("speed", 0.9f);
    OpenUi(r, 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Drawn(r) && !Lit(r).empty(); }));
    const std::vector<int> First = Lit(r);
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<int> Now = Lit(r);
        return !Now.empty() && Now != First;
    })) << "the lit step stayed at " << First.front();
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
