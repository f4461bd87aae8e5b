// Every pattern the plug-in makes plays, as heard on its MIDI out: each of a fresh
// instance's four, of each Clear's four, of each Breed's children and of every preset's
// four, started from its first symbol on the root and stepped 64 times at the own tempo,
// holds at least 6 note-ons on at least 3 notes, the first within 8 steps and no 24 steps
// without one.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include "lv2/shared/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;
// 300 BPM in sixteenths: a step every 2400 frames, from the first.
constexpr int StepFrames = 2400, Steps = 64;

std::string Saved(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text;
}

// What the rule asks of the note-ons' steps and notes, or "" when they meet it.
std::string Unmet(const std::vector<std::pair<int, int>> &Ons) {
    std::set<int> Notes;
    int Last = -1, Gap = 0;
    for (const auto &o : Ons) {
        Notes.insert(o.second);
        Gap = std::max(Gap, o.first - Last - 1);
        Last = o.first;
    }
    Gap = std::max(Gap, Steps - Last - 1);
    std::ostringstream Why;
    if (Ons.size() < 6) Why << Ons.size() << " note-ons; ";
    if (Notes.size() < 3) Why << Notes.size() << " notes; ";
    if (Ons.empty() || Ons.front().first >= 8) Why << "no note-on in the first 8 steps; ";
    if (Gap >= 24) Why << Gap << " steps without a note-on";
    return Why.str();
}

// Pattern i of h, as it stands, played from its first symbol with the pointer on the root;
// the patterns and settings are restored afterwards.
std::string PlayedBy(LilvHost &h, int i) {
    const std::string Text = Saved(h);
    gremmelEngine e;
    std::istringstream In(Text);
    EXPECT_TRUE(e.Load(In));
    e.Current = i;
    e.Position = -1;
    e.NotePointer = e.InNote = 60;
    e.OutFrequency = e.OutTrigger = 0.0f;
    e.Clock = 0.0f;
    std::ostringstream Out;
    e.StreamOut(Out);
    EXPECT_EQ(h.RestoreText(Out.str()), LV2_STATE_SUCCESS);
    std::vector<std::pair<int, int>> Ons;
    for (int At = 0; At < Steps * StepFrames; At += 512) {
        h.Run(512);
        for (const MidiMessage &m : h.MidiOut)
            if ((m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0)
                Ons.push_back({(At + static_cast<int>(m.Frame)) / StepFrames, m.Bytes[1]});
    }
    EXPECT_EQ(h.RestoreText(Text), LV2_STATE_SUCCESS);
    h.Run(0);
    return Unmet(Ons);
}

void ExpectAllPlay(LilvHost &h, unsigned Which, const std::string &What) {
    for (int i = 0; i < 4; ++i)
        if (Which >> i & 1) EXPECT_EQ(PlayedBy(h, i), "") << What << ", pattern " << i;
}

struct Keys {
    int Scale, Root, Low, High;
};

void Press(LilvHost &h, const char *Command) {
    h.Set(Command, 1.0f);
    h.Run(64);
    ASSERT_TRUE(h.Settle());
    h.Set(Command, 0.0f);
    h.Run(64);
}

LV2_URID MapUri(LV2_URID_Map_Handle, const char *Uri) { return LilvHost::Map(Uri); }
LV2_URID_Map Map{nullptr, MapUri};

void SetPort(const char *Symbol, void *Host, const void *Value, uint32_t Size, uint32_t Type) {
    if (Type == LilvHost::Map(LV2_ATOM__Float) && Size == sizeof(float))
        static_cast<LilvHost *>(Host)->Set(Symbol, *static_cast<const float *>(Value));
}

}  // namespace

TEST(LV2PlaysRule, EveryPresetsPatternsPlayAtItsScale) {
    LilvWorld *w = LilvHost::World();
    LilvNode *Class = lilv_new_uri(w, LV2_PRESETS__Preset);
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        LilvNodes *Presets = lilv_plugin_get_related(LilvHost::Plugin(Uri), Class);
        LILV_FOREACH(nodes, i, Presets) {
            const LilvNode *p = lilv_nodes_get(Presets, i);
            lilv_world_load_resource(w, p);
            LilvState *State = lilv_state_new_from_world(w, &Map, p);
            ASSERT_TRUE(State) << lilv_node_as_uri(p);
            LilvHost h(Uri, Rate);
            lilv_state_restore(State, h.Instance, SetPort, &h, 0, nullptr);
            lilv_state_free(State);
            // Its scale, root and range, stepped at the own tempo the test counts steps in, with
            // every note the pattern plays sounding, on the straight grid, no loop cutting it.
            h.Set("sync", 0.0f);
            h.Set("pace", 0.0f);
            h.Set("division", 4.0f);
            h.Set("tempo", 300.0f);
            h.Set("loop", 0.0f);
            h.Set("density", 100.0f);
            h.Set("swing", 50.0f);
            h.Run(64);
            ExpectAllPlay(h, 0xF, lilv_node_as_uri(p));
        }
        lilv_nodes_free(Presets);
    }
    lilv_node_free(Class);
}

TEST(LV2PlaysRule, FreshInstancesClearsAndBreedsPlayOnMidiOut) {
    // A fresh instance's patterns are drawn at the default scale; Clear and Breed at the
    // scale, root and range in force.
    for (int n = 0; n < 50; ++n) {
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        h.Set("tempo", 300.0f);
        h.Run(64);
        ExpectAllPlay(h, 0xF, "fresh instance " + std::to_string(n));
    }
    const Keys Table[] = {{10, 9, 48, 84}, {0, 0, 0, 127}, {1, 2, 60, 67}, {12, 5, 36, 96}, {11, 11, 40, 52}};
    int Clears = 0, Breeds = 0;
    for (const Keys &k : Table) {
        LilvHost h(GREMMEL_URI_MIDI, Rate);
        h.Set("tempo", 300.0f);
        h.Set("scale", float(k.Scale));
        h.Set("root", float(k.Root));
        h.Set("low", float(k.Low));
        h.Set("high", float(k.High));
        h.Set("mutation", 20.0f);
        h.Run(64);
        for (int c = 0; c < 10; ++c, ++Clears, ++Breeds) {
            const std::string Where = "scale " + std::to_string(k.Scale) + ", command " + std::to_string(c);
            ASSERT_NO_FATAL_FAILURE(Press(h, "clear"));
            ExpectAllPlay(h, 0xF, "Clear, " + Where);
            h.Set("pattern", float(c % 4));
            ASSERT_NO_FATAL_FAILURE(Press(h, "breed"));
            ExpectAllPlay(h, 0xFu & ~(1u << (c % 4)), "Breed, " + Where);
        }
    }
    EXPECT_EQ(Clears, 50);
    EXPECT_EQ(Breeds, 50);
}
