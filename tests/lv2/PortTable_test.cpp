// The port table against everything made from it or written beside it: the bundle's Turtle
// is the one gremmel-turtle writes and validates; lilv reads each port of both plug-ins as
// the table has it; an instance left with its controls unconnected plays as one with every
// control at the Turtle's default; and the README's control and MIDI controller tables name
// the ports, ranges and controllers the tables hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/shared/gremmelURIs.h"
#include "support/FileText.h"
#include "support/HostFixtures.h"
#include "support/HostProcess.h"
#include "support/LilvHost.h"
#include "support/TextPattern.h"

namespace {

using gremmelPorts::Port;

const std::string Bundle = std::string(GREMMEL_BINARY_DIR) + "/lv2/gremmel.lv2";

HostProcess Shell(const std::string &Command) { return HostProcess::Run("/bin/sh", {"-c", Command}); }

// A node lilv hands out to be freed, as a float or a string.
struct Node {
    LilvNode *n;
    explicit Node(LilvNode *Given) : n(Given) {}
    ~Node() { lilv_node_free(n); }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
};
Node Uri(const char *u) { return Node(lilv_new_uri(LilvHost::World(), u)); }

}  // namespace

TEST(LV2PortTable, TheBundlesTurtleIsTheOneTheTableWritesAndValidates) {
    const std::string Fresh = ::testing::TempDir() + "gremmel-turtle-" + std::to_string(::getpid()) + ".ttl";
    const HostProcess Written = HostProcess::Run(GREMMEL_TURTLE, {Fresh});
    ASSERT_EQ(Written.Status, 0) << Written.Err;
    const std::string Text = FileText(Fresh);
    std::remove(Fresh.c_str());
    ASSERT_FALSE(Text.empty());
    EXPECT_EQ(Text, FileText(Bundle + "/gremmel.ttl")) << "the bundle's Turtle is not the table's";
    // Alone, and with the files it links to.
    for (const std::string &Files : {Bundle + "/gremmel.ttl", Bundle + "/*.ttl"}) {
        const HostProcess v = Shell("lv2_validate " + Files);
        EXPECT_EQ(v.Status, 0) << v.Out << v.Err;
        EXPECT_NE((v.Out + v.Err).find("Found 0 errors"), std::string::npos) << v.Out << v.Err;
    }
}

TEST(LV2PortTable, LilvReadsEveryPortOfBothPluginsAsTheTableHasIt) {
    const Node Input = Uri(LV2_CORE__InputPort), Output = Uri(LV2_CORE__OutputPort);
    const Node Control = Uri(LV2_CORE__ControlPort), Cv = Uri(LV2_CORE__CVPort), Atom = Uri(LV2_ATOM__AtomPort);
    const Node Integer = Uri(LV2_CORE__integer), Toggled = Uri(LV2_CORE__toggled);
    const Node Enumeration = Uri(LV2_CORE__enumeration), Trigger = Uri(LV2_PORT_PROPS__trigger);
    const Node Unit = Uri(LV2_UNITS__unit), Designation = Uri(LV2_CORE__designation);
    const Node MidiEvent = Uri(LV2_MIDI__MidiEvent), Position = Uri(LV2_TIME__Position), Object = Uri(LV2_ATOM__Object);
    const char *const Units[] = {nullptr, LV2_UNITS__pc, LV2_UNITS__midiNote, LV2_UNITS__bpm};
    const LilvNode *Classes[] = {Atom.n, Atom.n, Control.n, Control.n, Cv.n, Cv.n};
    for (const bool OnCv : {true, false}) {
        const LilvPlugin *Plug = LilvHost::Plugin(OnCv ? GREMMEL_URI_CV : GREMMEL_URI_MIDI);
        ASSERT_TRUE(Plug);
        ASSERT_EQ(lilv_plugin_get_num_ports(Plug), gremmelPorts::Count(OnCv));
        for (uint32_t i = 0; i < gremmelPorts::Count(OnCv); ++i) {
            const Port &p = gremmelPorts::At(i, OnCv);
            const LilvPort *lp = lilv_plugin_get_port_by_index(Plug, i);
            SCOPED_TRACE(std::string(OnCv ? "CV " : "MIDI ") + p.Symbol);
            EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(Plug, lp)), p.Symbol);
            const Node Name(lilv_port_get_name(Plug, lp));
            EXPECT_STREQ(lilv_node_as_string(Name.n), p.Name);
            EXPECT_TRUE(lilv_port_is_a(Plug, lp, p.Input() ? Input.n : Output.n));
            EXPECT_TRUE(lilv_port_is_a(Plug, lp, Classes[p.Is]));
            EXPECT_EQ(lilv_port_has_property(Plug, lp, Integer.n), p.Has(Port::Integer));
            EXPECT_EQ(lilv_port_has_property(Plug, lp, Toggled.n), p.Has(Port::Toggled));
            EXPECT_EQ(lilv_port_has_property(Plug, lp, Enumeration.n), p.Has(Port::Enumeration));
            EXPECT_EQ(lilv_port_has_property(Plug, lp, Trigger.n), p.Has(Port::Trigger));
            LilvNodes *Given = lilv_port_get_value(Plug, lp, Unit.n);
            EXPECT_EQ(Given ? std::string(lilv_node_as_uri(lilv_nodes_get_first(Given))) : std::string(),
                      p.In ? Units[p.In] : "");
            lilv_nodes_free(Given);
            if (p.Is == Port::AtomIn || p.Is == Port::AtomOut) {
                EXPECT_EQ(lilv_port_supports_event(Plug, lp, MidiEvent.n), (p.Supports & Port::Midi) != 0);
                EXPECT_EQ(lilv_port_supports_event(Plug, lp, Position.n), (p.Supports & Port::Time) != 0);
                EXPECT_EQ(lilv_port_supports_event(Plug, lp, Object.n), (p.Supports & Port::Objects) != 0);
                LilvNodes *d = lilv_port_get_value(Plug, lp, Designation.n);
                EXPECT_EQ(d != nullptr, p.Designated);
                lilv_nodes_free(d);
                continue;
            }
            LilvNode *Default = nullptr, *Minimum = nullptr, *Maximum = nullptr;
            lilv_port_get_range(Plug, lp, &Default, &Minimum, &Maximum);
            ASSERT_TRUE(Minimum && Maximum);
            EXPECT_EQ(lilv_node_as_float(Minimum), p.Minimum);
            EXPECT_EQ(lilv_node_as_float(Maximum), p.Maximum);
            EXPECT_EQ(Default != nullptr, !std::isnan(p.Default));
            if (Default) {
                EXPECT_EQ(lilv_node_as_float(Default), p.Default);
            }
            for (LilvNode *n : {Default, Minimum, Maximum}) lilv_node_free(n);
            std::map<float, std::string> Points, Table;
            LilvScalePoints *s = lilv_port_get_scale_points(Plug, lp);
            LILV_FOREACH(scale_points, k, s) {
                const LilvScalePoint *sp = lilv_scale_points_get(s, k);
                Points[lilv_node_as_float(lilv_scale_point_get_value(sp))] =
                    lilv_node_as_string(lilv_scale_point_get_label(sp));
            }
            lilv_scale_points_free(s);
            for (int k = 0; k < p.LabelCount; ++k) Table[p.Minimum + float(k)] = p.Labels[k];
            EXPECT_EQ(Points, Table);
        }
    }
}

// run() and the Turtle cannot disagree on a default: an instance with every control input
// unconnected plays as its twin with each at the default lilv read from the Turtle (which
// LilvHost sets), notes played on MIDI in included.
TEST(LV2PortTable, UnconnectedControlsPlayAsTheTurtlesDefaultsSay) {
    for (const char *Uri : {GREMMEL_URI_CV, GREMMEL_URI_MIDI}) {
        SCOPED_TRACE(Uri);
        LilvHost AtDefaults(Uri), Unconnected(Uri);
        // Notes that walk the scale's degrees up and down.
        for (LilvHost *h : {&AtDefaults, &Unconnected})
            ASSERT_EQ(h->RestoreText(HostFixtures::GremmelText("O+O+o.O-O--o.O+++o")), LV2_STATE_SUCCESS);
        int Inputs = 0;
        for (uint32_t i = 0; i < Unconnected.Ports.size(); ++i)
            if (Unconnected.Ports[i].Control && Unconnected.Ports[i].Input) {
                lilv_instance_connect_port(Unconnected.Instance, i, nullptr);
                ++Inputs;
            }
        ASSERT_GT(Inputs, 20);
        const bool Cv = std::string(Uri) == GREMMEL_URI_CV;
        std::size_t Notes = 0;
        for (int b = 0; b < 1200; ++b) {
            for (LilvHost *h : {&AtDefaults, &Unconnected}) {
                // Keys on MIDI in land on the scale's degrees: the scale, root and range show.
                if (b % 300 == 140) h->AddMidi(17, {0x90, uint8_t(50 + b / 100), 100});
                if (b % 300 == 190) h->AddMidi(3, {0x80, uint8_t(50 + b / 100), 0});
                h->Run(256);
            }
            ASSERT_EQ(AtDefaults.MidiOut, Unconnected.MidiOut) << "block " << b;
            Notes += AtDefaults.MidiOut.size();
            for (const char *Signal : {"note_out", "trigger_out", "pitch_out"}) {
                if (!Cv) break;
                ASSERT_EQ(std::vector<float>(AtDefaults.Signal(Signal), AtDefaults.Signal(Signal) + 256),
                          std::vector<float>(Unconnected.Signal(Signal), Unconnected.Signal(Signal) + 256))
                    << Signal << ", block " << b;
            }
        }
        EXPECT_GT(Notes, 20u);
    }
}

// The README's table of controls: each name in a row's first cell is a control port's, a
// range given with it is the table's ("0 to 3", or its first and last labels), "(output)"
// is an output; and every control port of the table has a row. Its MIDI controller row
// names the command table's controllers and commands in their order.
TEST(LV2PortTable, TheReadmesTablesSayWhatThePortAndCommandTablesHold) {
    const std::string Readme = FileText(std::string(GREMMEL_SOURCE_DIR) + "/README.md");
    const std::size_t Start = Readme.find("| control | what it does |");
    ASSERT_NE(Start, std::string::npos);
    std::map<std::string, bool> Named;
    for (const Port &p : gremmelPorts::Table)
        if (p.Is == Port::ControlIn || p.Is == Port::ControlOut) Named[p.Name] = false;
    static const TextPattern Item(R"(^\s*([^(]+?)\s*(?:\(([^)]*)\))?\s*$)");
    static const TextPattern Range(R"((-?[0-9.]+|[A-Z]\S*) to (-?[0-9.]+|[A-Z]\S*))");
    std::size_t At = Readme.find('\n', Readme.find('\n', Start) + 1) + 1;
    for (std::size_t End; Readme.compare(At, 2, "| ") == 0; At = End + 1) {
        End = Readme.find('\n', At);
        const std::string Cell = Readme.substr(At + 2, Readme.find(" | ", At) - At - 2);
        // Names apart at commas outside parentheses.
        std::vector<std::string> Items(1);
        int Depth = 0;
        for (char c : Cell) {
            Depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ',' && Depth == 0)
                Items.emplace_back();
            else
                Items.back() += c;
        }
        for (const std::string &i : Items) {
            const std::vector<std::string> m = Item.Search(i);
            ASSERT_FALSE(m.empty()) << i;
            const std::string Name = m[1], Said = m[2];
            ASSERT_TRUE(Named.count(Name)) << "the README's control \"" << Name << "\" is no port";
            Named[Name] = true;
            const Port &p = *std::find_if(std::begin(gremmelPorts::Table), std::end(gremmelPorts::Table),
                                          [&](const Port &q) { return Name == q.Name; });
            EXPECT_EQ(Said == "output", p.Is == Port::ControlOut) << Name;
            const std::vector<std::string> r = Range.Search(Said);
            if (r.empty()) continue;
            if (p.Labels && std::isupper(static_cast<unsigned char>(r[1][0]))) {
                EXPECT_EQ(r[1], p.Labels[0]) << Name;
                EXPECT_EQ(r[2], p.Labels[p.LabelCount - 1]) << Name;
            } else {
                EXPECT_EQ(std::stof(r[1]), p.Minimum) << Name;
                EXPECT_EQ(std::stof(r[2]), p.Maximum) << Name;
            }
        }
    }
    for (const auto &n : Named) EXPECT_TRUE(n.second) << "the README has no row for \"" << n.first << "\"";

    std::string Controllers, Names;
    for (const PatternCommands::Row &c : PatternCommands::Table) {
        Controllers += (Controllers.empty() ? "" : ", ") + std::to_string(c.Controller);
        Names += (Names.empty() ? "" : ", ") + std::string(c.Name);
    }
    EXPECT_NE(Readme.find("| Control Change " + Controllers + " | " + Names + ": "), std::string::npos)
        << "the README's controller row is not " << Controllers << ": " << Names;
}
