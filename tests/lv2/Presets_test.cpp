// The bundle's presets as a lilv host finds them: at least eight for each plug-in, each with
// a name and a comment; every one loads (state and ports), plays a note within four seconds
// on a rolling transport, holds patterns of its own and plays what its name and comment say;
// the default state restores to a playing new instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>

#include "lv2/shared/gremmelURIs.h"
#include "support/FileText.h"
#include "support/LilvHost.h"
#include "support/Rolling.h"

namespace {

constexpr double Rate = 48000.0;

LV2_URID MapUri(LV2_URID_Map_Handle, const char *Uri) { return LilvHost::Map(Uri); }
LV2_URID_Map Map{nullptr, MapUri};

void SetPort(const char *Symbol, void *Host, const void *Value, uint32_t Size, uint32_t Type) {
    if (Type == LilvHost::Map(LV2_ATOM__Float) && Size == sizeof(float))
        static_cast<LilvHost *>(Host)->Set(Symbol, *static_cast<const float *>(Value));
    else if (Type == LilvHost::Map(LV2_ATOM__Double) && Size == sizeof(double))
        static_cast<LilvHost *>(Host)->Set(Symbol, float(*static_cast<const double *>(Value)));
    else if (Type == LilvHost::Map(LV2_ATOM__Int) && Size == sizeof(int32_t))
        static_cast<LilvHost *>(Host)->Set(Symbol, float(*static_cast<const int32_t *>(Value)));
}

struct Preset {
    std::string Uri, Label, Comment;
};

std::vector<Preset> PresetsOf(const char *PluginUri) {
    LilvWorld *w = LilvHost::World();
    LilvNode *Class = lilv_new_uri(w, LV2_PRESETS__Preset);
    LilvNode *Label = lilv_new_uri(w, LILV_NS_RDFS "label");
    LilvNode *Comment = lilv_new_uri(w, LILV_NS_RDFS "comment");
    LilvNodes *Related = lilv_plugin_get_related(LilvHost::Plugin(PluginUri), Class);
    std::vector<Preset> Out;
    LILV_FOREACH(nodes, i, Related) {
        const LilvNode *p = lilv_nodes_get(Related, i);
        lilv_world_load_resource(w, p);
        auto Text = [&](LilvNode *Property) {
            LilvNode *v = lilv_world_get(w, p, Property, nullptr);
            const std::string s = v ? lilv_node_as_string(v) : "";
            lilv_node_free(v);
            return s;
        };
        Out.push_back({lilv_node_as_uri(p), Text(Label), Text(Comment)});
    }
    lilv_nodes_free(Related);
    for (LilvNode *n : {Class, Label, Comment}) lilv_node_free(n);
    return Out;
}

// Loads the state of Uri (a preset or a plug-in's default) into h, ports and all.
bool Load(LilvHost &h, const std::string &Uri) {
    LilvNode *Node = lilv_new_uri(LilvHost::World(), Uri.c_str());
    LilvState *s = lilv_state_new_from_world(LilvHost::World(), &Map, Node);
    lilv_node_free(Node);
    if (!s) return false;
    lilv_state_restore(s, h.Instance, SetPort, &h, 0, nullptr);
    lilv_state_free(s);
    return true;
}

// Seconds until the first note-on, or a negative number when none came within Limit.
double FirstNote(LilvHost &h, double Limit) {
    constexpr int Block = 512;
    Rolling(h, 120);
    for (long long At = 0; At < Limit * Rate; At += Block) {
        h.RunWorker();
        h.Run(Block);
        for (const MidiMessage &m : h.MidiOut)
            if ((m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0) return double(At + m.Frame) / Rate;
    }
    return -1.0;
}

}  // namespace

TEST(LV2Presets, EachPluginHasEightNamedPresetsThatLoadAndPlayTheirOwnPatterns) {
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        const std::vector<Preset> Presets = PresetsOf(Uri);
        EXPECT_GE(Presets.size(), 8u);
        std::set<std::string> Labels, Patterns;
        for (const Preset &p : Presets) {
            SCOPED_TRACE(p.Uri);
            EXPECT_FALSE(p.Label.empty());
            EXPECT_FALSE(p.Comment.empty());
            EXPECT_EQ(p.Comment.find('\n'), std::string::npos) << "one line";
            Labels.insert(p.Label);
            LilvHost h(Uri, Rate);
            ASSERT_TRUE(Load(h, p.Uri));
            const double First = FirstNote(h, 4.0);
            EXPECT_GE(First, 0.0) << "no note within 4 s";
            std::string Text;
            ASSERT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
            // The patterns, without the settings line and the player's clock in it.
            Patterns.insert(Text.substr(Text.find('\n')));
        }
        EXPECT_EQ(Labels.size(), Presets.size()) << "names repeat";
        EXPECT_EQ(Patterns.size(), Presets.size()) << "patterns repeat";
    }
}

TEST(LV2Presets, TheDefaultStateMakesANewInstanceThatPlays) {
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        LilvHost h(Uri, Rate);
        ASSERT_TRUE(Load(h, Uri));
        EXPECT_GE(FirstNote(h, 4.0), 0.0);
    }
}

namespace {

struct Played {
    int64_t Frame;
    int Note, Channel, Velocity;
};

// The note-ons of 16 seconds of a preset, on a transport rolling at 120 BPM.
std::vector<Played> Sixteen(LilvHost &h) {
    constexpr int Block = 1024;
    Rolling(h, 120);
    std::vector<Played> Out;
    for (int64_t At = 0; At < 16 * int64_t(Rate); At += Block) {
        h.RunWorker();
        h.Run(Block);
        for (const MidiMessage &m : h.MidiOut)
            if ((m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0)
                Out.push_back({At + m.Frame, m.Bytes[1], m.Bytes[0] & 0x0F, m.Bytes[2]});
    }
    return Out;
}

// The note-ons as (step from the loop's start, note), for loops of Steps steps of Period frames.
std::vector<std::vector<std::pair<int64_t, int>>> ByLoop(const std::vector<Played> &Notes, double Period, int Steps) {
    std::vector<std::vector<std::pair<int64_t, int>>> Loops;
    for (const Played &p : Notes) {
        const int64_t Step = std::llround(static_cast<double>(p.Frame) / Period);
        const auto k = static_cast<size_t>(Step / Steps);
        if (Loops.size() <= k) Loops.resize(k + 1);
        Loops[k].push_back({Step % Steps, p.Note});
    }
    // The last loop may be cut short by the end of the 16 seconds.
    if (!Loops.empty()) Loops.pop_back();
    return Loops;
}

}  // namespace

// What each preset's name and comment promise, measured on what it plays in 16 seconds.
TEST(LV2Presets, EachPlaysWhatItsNameSays) {
    using Notes = std::vector<Played>;
    auto PerSecond = [](const Notes &n) { return static_cast<double>(n.size()) / 16.0; };
    auto AllLoopsAlike = [](const Notes &n, double Period, int Steps) {
        const auto Loops = ByLoop(n, Period, Steps);
        EXPECT_GE(Loops.size(), 2u);
        for (const auto &l : Loops) EXPECT_EQ(l, Loops[0]);
    };
    const std::map<std::string, std::function<void(const Notes &)>> Figures = {
        {"slow-minor-melody",
         [&](const Notes &n) {
             EXPECT_LE(PerSecond(n), 2.0);
             EXPECT_GE(PerSecond(n), 0.25);
         }},
        {"fast-arpeggio", [&](const Notes &n) { EXPECT_GE(PerSecond(n), 4.0); }},
        {"bass-line",
         [&](const Notes &n) {
             for (const Played &p : n) {
                 EXPECT_LE(p.Note, 52);
                 EXPECT_EQ(p.Channel, 1);
             }
             // Two bars of eighths at 110 BPM.
             AllLoopsAlike(n, 60.0 / 110.0 / 2.0 * Rate, 16);
         }},
        {"sparse-ambient",
         [&](const Notes &n) {
             EXPECT_LE(PerSecond(n), 1.0);
             EXPECT_GE(n.size(), 2u);
         }},
        // One bar of sixteenths of the host's 120 BPM.
        {"synced-riff", [&](const Notes &n) { AllLoopsAlike(n, 6000.0, 16); }},
        {"blues-shuffle",
         [&](const Notes &n) {
             // At 96 BPM a beat is 30000 frames: its first eighth on it, its second 66 % on.
             int Late = 0;
             for (const Played &p : n) {
                 const int64_t In = p.Frame % 30000;
                 EXPECT_TRUE(In == 0 || In == 19800) << p.Frame;
                 Late += In == 19800;
             }
             EXPECT_GT(Late, 2) << "second eighths are played";
         }},
        {"whole-tone-drift",
         [&](const Notes &n) {
             for (const Played &p : n) EXPECT_EQ(p.Note % 2, 0) << p.Note;
         }},
        {"phrygian-drive",
         [&](const Notes &n) {
             EXPECT_GE(PerSecond(n), 2.0);
             int Loudest = 0, Softest = 127;
             for (const Played &p : n) Loudest = std::max(Loudest, p.Velocity), Softest = std::min(Softest, p.Velocity);
             EXPECT_EQ(Loudest, 127);
             EXPECT_LT(Softest, 127) << "the accent falls on the older notes only";
         }},
        {"harmonic-minor",
         [&](const Notes &n) {
             bool Leading = false;
             for (const Played &p : n) {
                 Leading = Leading || p.Note % 12 == 4;
                 EXPECT_EQ(p.Channel, 2);
             }
             EXPECT_TRUE(Leading) << "E, F harmonic minor's leading tone";
         }},
        {"classic-module",
         [&](const Notes &n) {
             EXPECT_LE(PerSecond(n), 4.0);
             // The module's clock is a sum of floats: within a few hundredths of a step.
             for (const Played &p : n)
                 EXPECT_LE(std::abs(p.Frame - std::llround(p.Frame / 12000.0) * 12000), 120) << p.Frame;
         }},
    };
    // The README states each preset's intent in its comment's words.
    const std::string Readme = FileText(std::string(GREMMEL_SOURCE_DIR) + "/README.md");
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        for (const Preset &p : PresetsOf(Uri)) {
            SCOPED_TRACE(p.Uri);
            EXPECT_NE(Readme.find("- \"" + p.Label + "\": " + p.Comment + "\n"), std::string::npos) << "README";
            const std::string Name = p.Uri.substr(
                p.Uri.find(':', std::strlen("urn:gremmel:preset:")) == std::string::npos ? p.Uri.find('-') + 1 : 0);
            ASSERT_TRUE(Figures.count(Name)) << "no figure for " << Name;
            LilvHost h(Uri, Rate);
            ASSERT_TRUE(Load(h, p.Uri));
            const Notes n = Sixteen(h);
            Figures.at(Name)(n);
            std::set<int> Pitches;
            for (const Played &q : n) Pitches.insert(q.Note);
            std::printf("%-32s %5.2f notes/s, %2zu pitches in 16 s: %s\n", p.Uri.c_str(), PerSecond(n), Pitches.size(),
                        p.Comment.c_str());
        }
    }
}
