#include "tools/PresetBank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "instrument/Phrase.h"
#include "instrument/Redraw.h"
#include "lsys/Xoshiro256.h"
#include "lv2/shared/gremmelPorts.h"
#include "module/gremmelEngine.h"

namespace {

// The control inputs a preset sets, by symbol, with a new instance's values (the port
// table's defaults); triggers are left alone.
const std::map<std::string, double> &Defaults() {
    static const std::map<std::string, double> d = [] {
        using gremmelPorts::Port;
        std::map<std::string, double> m;
        for (const Port &p : gremmelPorts::Table)
            if (p.Is == Port::ControlIn && !p.Has(Port::Trigger)) m[p.Symbol] = p.Default;
        return m;
    }();
    return d;
}

// Values by the scale and division ports' numbering, for reading the recipes.
enum { Chromatic = 0, Minor = 2, Dorian = 4, Phrygian = 5, Lydian = 6, MajorPentatonic = 9, MinorPentatonic = 10 };
enum { HarmonicMinor = 3, Blues = 11, WholeTone = 12 };
enum { Quarter = 2, Eighth = 3, Sixteenth = 4, ThirtySecond = 5 };
enum { C = 0, D = 2, E = 4, F = 5, G = 7, A = 9 };

const char *const Prefixes = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

// What a preset file links to, named so that it reads on its own.
const char *const Vocabulary =
    "\n<urn:gremmel#patch>\n\ta rdf:Property ;\n\trdfs:label \"patch\" ;\n"
    "\trdfs:comment \"The module's patch text: settings, player state and the four patterns.\" .\n"
    "\n<urn:gremmel#random>\n\ta rdf:Property ;\n\trdfs:label \"random\" ;\n"
    "\trdfs:comment \"The state of the plug-in's own random generator, which Clear and Breed draw from.\" .\n";

// How lilv writes a port value: a decimal with at least one place.
std::string Number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, v == std::floor(v) ? "%.1f" : "%.6g", v);
    return b;
}

std::string Quoted(const std::string &s, const char *Quote) {
    std::string o = Quote;
    for (char c : s) {
        if (c == '\\' || c == '"') o += '\\';
        o += c;
    }
    return o + Quote;
}

// The notes a pattern starts in its second pass, as the player walks it from the root: an
// "O" while no note sounds, or over a sounding note at another pointer; and how many
// pointers they start at.
struct Walk {
    int Notes = 0, Pitches = 0;
    std::set<int> Degrees;  // of a seven-note scale, 0 the root
};
Walk Notes(const std::string &s) {
    constexpr int Root = 60;
    bool Sounding = false;
    int Pointer = Root, Playing = Root;
    Walk w;
    std::set<int> Seen;
    for (int Pass = 0; Pass < 2; ++Pass)
        for (char c : s) {
            if (c == '+') ++Pointer;
            if (c == '-') --Pointer;
            if (c == '!') Pointer = Root;
            if (c == 'O' && (!Sounding || Pointer != Playing) && Pass == 1) {
                ++w.Notes;
                Seen.insert(Pointer);
                w.Degrees.insert(((Pointer - Root) % 7 + 7) % 7);
            }
            if (c == 'O') {
                Sounding = true;
                Playing = Pointer;
            }
            if (c == 'o') Sounding = false;
        }
    w.Pitches = static_cast<int>(Seen.size());
    return w;
}

bool Fits(const PresetBank::Recipe &r, const std::string &s) {
    const auto n = static_cast<double>(s.size());
    if (s.size() < static_cast<std::size_t>(r.MinLength) || s.size() > static_cast<std::size_t>(r.MaxLength))
        return false;
    if (s.find('O') >= static_cast<std::size_t>(r.FirstNoteBefore)) return false;
    // A tune: at least three notes at three pitches each time round.
    const Walk w = Notes(s);
    const double Density = static_cast<double>(w.Notes) / n;
    return w.Notes >= 3 && w.Pitches >= 3 && Density >= r.MinDensity && Density <= r.MaxDensity &&
           (r.Degree < 0 || w.Degrees.count(r.Degree));
}

double Port(const PresetBank::Recipe &r, const std::string &Symbol) {
    for (const auto &p : r.Ports)
        if (Symbol == p.first) return p.second;
    return Defaults().at(Symbol);
}

std::string FileName(const PresetBank::Recipe &r, bool Cv) { return std::string(Cv ? "cv-" : "midi-") + r.Name; }

}  // namespace

const std::vector<PresetBank::Recipe> &PresetBank::Recipes() {
    // Each comment is the preset's intent, in the words of its measured figure (the presets
    // test checks one for each).
    static const std::vector<Recipe> r = {
        {"slow-minor-melody",
         "Slow minor melody",
         "A slow, singing melody in A minor: eighths at 72 BPM, legato, under two notes a second.",
         101,
         24,
         200,
         0.15,
         0.40,
         6,
         {{"scale", Minor},
          {"root", A},
          {"low", 57},
          {"high", 81},
          {"tempo", 72},
          {"division", Eighth},
          {"gate", 90},
          {"accent", 30},
          {"velocity", 70},
          {"mutation", 5}}},
        {"fast-arpeggio",
         "Fast arpeggio",
         "Quick staccato runs in C major pentatonic: thirty-seconds at 140 BPM, at least four notes a second.",
         202,
         32,
         600,
         0.24,
         0.70,
         4,
         {{"scale", MajorPentatonic},
          {"root", C},
          {"low", 60},
          {"high", 91},
          {"tempo", 140},
          {"division", ThirtySecond},
          {"gate", 50},
          {"accent", 30},
          {"velocity", 80}}},
        {"bass-line",
         "Bass line",
         "A two-bar bass line in E minor pentatonic on channel 2, below E3: eighths at 110 BPM.",
         303,
         16,
         256,
         0.08,
         0.30,
         4,
         {{"scale", MinorPentatonic},
          {"root", E},
          {"low", 28},
          {"high", 52},
          {"tempo", 110},
          {"division", Eighth},
          {"channel", 2},
          {"loop", 2},
          {"gate", 75},
          {"accent", 20},
          {"velocity", 100}}},
        {"sparse-ambient",
         "Sparse ambient",
         "Few soft notes in D Lydian for a pad, the pattern's oldest half: at most one note a second.",
         404,
         48,
         2000,
         0.01,
         0.05,
         6,
         {{"scale", Lydian},
          {"root", D},
          {"low", 62},
          {"high", 93},
          {"tempo", 66},
          {"division", Eighth},
          {"density", 50},
          {"velocity", 60},
          {"spread", 10},
          {"mutation", 1}}},
        {"synced-riff",
         "Synced 1/16 riff",
         "A D Dorian riff on the host's grid in sixteenths that repeats every bar: start the transport.",
         505,
         12,
         48,
         0.10,
         0.50,
         3,
         {{"scale", Dorian},
          {"root", D},
          {"low", 50},
          {"high", 74},
          {"sync", 1},
          {"division", Sixteenth},
          {"loop", 1},
          {"accent", 30},
          {"velocity", 90}}},
        {"blues-shuffle",
         "Blues shuffle",
         "G blues in shuffled eighths at 96 BPM: every second eighth at two thirds of the beat (swing 66 %).",
         606,
         24,
         500,
         0.15,
         0.40,
         5,
         {{"scale", Blues},
          {"root", G},
          {"low", 43},
          {"high", 72},
          {"tempo", 96},
          {"division", Eighth},
          {"swing", 66},
          {"accent", 25},
          {"velocity", 90}}},
        {"whole-tone-drift",
         "Whole-tone drift",
         "Dreamy steps in whole tones from C, only ever C D E F# G# A#: quarter notes at 100 BPM, bred with much "
         "mutation.",
         707,
         24,
         400,
         0.20,
         0.50,
         5,
         {{"scale", WholeTone},
          {"root", C},
          {"low", 55},
          {"high", 84},
          {"tempo", 100},
          {"division", Quarter},
          {"spread", 15},
          {"velocity", 80},
          {"mutation", 20}}},
        {"phrygian-drive",
         "Phrygian drive",
         "A driving E Phrygian figure: short sixteenths at 160 BPM, its skeleton accented up to velocity 127.",
         808,
         32,
         800,
         0.18,
         0.60,
         4,
         {{"scale", Phrygian},
          {"root", E},
          {"low", 40},
          {"high", 67},
          {"tempo", 160},
          {"division", Sixteenth},
          {"gate", 40},
          {"accent", 40},
          {"velocity", 90}}},
        {"harmonic-minor",
         "Harmonic minor",
         "F harmonic minor on channel 3 that sounds its leading tone E: eighths at 126 BPM.",
         909,
         24,
         600,
         0.10,
         0.35,
         5,
         {{"scale", HarmonicMinor},
          {"root", F},
          {"low", 53},
          {"high", 84},
          {"tempo", 126},
          {"division", Eighth},
          {"channel", 3}},
         6},
        {"classic-module",
         "Classic module",
         "The original module's feel: the chromatic table at its own Speed, a step every quarter second.",
         1010,
         16,
         800,
         0.05,
         0.40,
         4,
         {{"scale", Chromatic}, {"root", C}, {"low", 0}, {"high", 127}, {"pace", 1}, {"speed", 0.5}}},
    };
    return r;
}

std::string PresetBank::Uri(const Recipe &r, bool Cv) { return "urn:gremmel:preset:" + FileName(r, Cv); }

PresetBank::Grown PresetBank::Grow(const Recipe &r) {
    Xoshiro256 Random(r.Seed);
    gremmelEngine e(Random);
    // Every pattern plays at the preset's own scale, root and range, the chosen one first.
    Scale Keys;
    Keys.Set(static_cast<int>(Port(r, "scale")), static_cast<int>(Port(r, "root")), static_cast<int>(Port(r, "low")),
             static_cast<int>(Port(r, "high")));
    constexpr int Tries = 512, MostGenerations = 10;
    constexpr std::size_t Longest = std::size_t(1) << 16;
    int Chosen = -1;
    for (int t = 0; t < Tries && Chosen < 0; ++t) {
        e.Clear(Random);
        for (;;) {
            std::size_t Shortest = Longest;
            for (int i = 0; i < 4 && Chosen < 0; ++i) {
                const std::string &s = e.Patterns[i].CurrentString;
                if (Fits(r, s) && Phrase(s, Keys).Plays()) Chosen = i;
                Shortest = std::min(Shortest, s.size());
            }
            if (Chosen >= 0 || e.Generations >= MostGenerations || Shortest > static_cast<std::size_t>(r.MaxLength))
                break;
            bool Huge = false;
            for (const LSys &p : e.Patterns) Huge = Huge || p.CurrentString.size() > Longest;
            if (Huge) break;
            e.Push();
        }
    }
    if (Chosen < 0) throw std::runtime_error(std::string("no pattern fits the preset ") + r.Name);
    if (!Redraw::Drawn(e, Random, Keys, 0xFu & ~(1u << Chosen)).Reached)
        throw std::runtime_error(std::string("a pattern of the preset ") + r.Name + " does not play");
    e.Current = Chosen;
    // The first step plays the first symbol, from the root in the octave of middle C.
    e.Position = -1;
    e.Clock = 0.0f;
    e.NotePointer = e.InNote = 60;
    e.Mutation = static_cast<int>(Port(r, "mutation"));
    e.NoteCut = Port(r, "note_cut") > 0.5;
    e.SetStepTime(static_cast<float>(1.0 - Port(r, "speed")));
    std::ostringstream Patch;
    e.StreamOut(Patch);
    return {Patch.str(), Random.ToText(), Chosen};
}

std::vector<PresetBank::File> PresetBank::Files() {
    std::vector<File> Out;
    std::string Listing = "# The bundle's presets, added to its manifest.ttl by the build: the paths are the\n"
                          "# bundle's. Made by gremmel-presets (scripts/make-presets.sh); do not edit.\n";
    Listing += Prefixes;
    for (const bool Cv : {false, true}) {
        for (const Recipe &r : Recipes()) {
            const Grown g = Grow(r);
            const std::string Plugin = Cv ? "urn:gremmel:cv" : "urn:gremmel:midi";
            const std::string Path = "presets/" + FileName(r, Cv) + ".ttl";
            std::string t = "# Made by gremmel-presets (scripts/make-presets.sh) from the seed " +
                            std::to_string(r.Seed) + "; do not edit.\n";
            t += Prefixes;
            t += Vocabulary;
            t += "\n<" + Plugin + "> a lv2:Plugin ; doap:name \"" + (Cv ? "gremmel (CV)" : "gremmel (MIDI)") + "\" .\n";
            t += "\n<" + Uri(r, Cv) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + Plugin + "> ;\n";
            t += "\trdfs:label " + Quoted(r.Label, "\"") + " ;\n";
            t += "\trdfs:comment " + Quoted(r.Comment, "\"") + " ;\n";
            std::string Ports = "\tlv2:port ";
            bool First = true;
            for (const auto &d : Defaults()) {
                const double v = Port(r, d.first);
                Ports += First ? "[\n" : " , [\n";
                Ports += "\t\tlv2:symbol \"" + d.first + "\" ;\n\t\tpset:value ";
                Ports += Number(d.first == "pattern" ? g.Current : v);
                Ports += "\n\t]";
                First = false;
            }
            t += Ports + " ;\n\tstate:state [\n\t\t<urn:gremmel#patch> " + Quoted(g.Patch, "\"\"\"") + " ;\n";
            t += "\t\t<urn:gremmel#random> " + Quoted(g.Random, "\"") + "\n\t] .\n";
            Out.push_back({Path, t});
            // The port values stand in the listing too: jalv's "preset" command, typed before its
            // "presets" has loaded the files, sets the ports from what the manifest says alone.
            Listing += "\n<" + Uri(r, Cv) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + Plugin + "> ;\n\trdfs:label " +
                       Quoted(r.Label, "\"") + " ;\n" + Ports + " ;\n\trdfs:seeAlso <" + Path + "> .\n";
        }
    }
    Out.push_back({"presets/listing.ttl", Listing});
    return Out;
}
