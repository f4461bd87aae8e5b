// The bundle's presets as a lilv host finds them: at least eight for each plug-in, each with
// a name and a comment; every one loads (state and ports), plays a note within four seconds
// on a rolling transport, and holds patterns of its own; the default state restores to a
// playing new instance.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>

#include "lv2/shared/gremmelURIs.h"
#include "support/LilvHost.h"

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

// A transport rolling at 120 BPM from its start, as a host sends it.
void Roll(LilvHost &h) {
    auto u = [](const char *Uri) { return LilvHost::Map(Uri); };
    h.AddObject(0, u(LV2_TIME__Position),
                {{u(LV2_TIME__frame), u(LV2_ATOM__Long), 0},
                 {u(LV2_TIME__speed), u(LV2_ATOM__Float), 1},
                 {u(LV2_TIME__bar), u(LV2_ATOM__Long), 0},
                 {u(LV2_TIME__barBeat), u(LV2_ATOM__Float), 0},
                 {u(LV2_TIME__beatUnit), u(LV2_ATOM__Int), 4},
                 {u(LV2_TIME__beatsPerBar), u(LV2_ATOM__Float), 4},
                 {u(LV2_TIME__beatsPerMinute), u(LV2_ATOM__Float), 120}});
}

// Seconds until the first note-on, or a negative number when none came within Limit.
double FirstNote(LilvHost &h, double Limit) {
    constexpr int Block = 512;
    Roll(h);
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
