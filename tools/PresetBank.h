// The presets of the gremmel LV2 bundle, made rather than written: each recipe grows its
// patterns with the engine from a fixed seed of the plug-in's own generator, picks the
// first pattern that fits its character (length, how dense the notes, how soon the first
// one comes) and plays by the instrument's rule, redraws the others until they play too (as
// the plug-ins' Clear does), and sets the ports a musician would for it. The same seeds give the same
// bytes on every run, so the committed Turtle can be checked against a new run.
// Files() is all of it: one Turtle file per preset and plug-in, and the manifest's part
// that lists them, with their port values. Plain values; nothing here knows LV2 beyond the Turtle text it writes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PresetBank {
public:
    // One preset's character, the same for both plug-ins.
    struct Recipe {
        const char *Name;     // the file stem and the end of the URI
        const char *Label;    // rdfs:label: what a host's preset menu shows
        const char *Comment;  // rdfs:comment: one line
        uint64_t Seed;
        // The pattern that plays: its length, how many notes it starts for each symbol
        // (three at least, at three pitches), and the symbol its first note-on may come at,
        // at the latest.
        int MinLength, MaxLength;
        double MinDensity, MaxDensity;
        int FirstNoteBefore;
        // Port values, by symbol; the patch text's settings (pattern, speed, mutation)
        // follow from them.
        std::vector<std::pair<const char *, double>> Ports;
        // A degree of the scale (0 the root, 6 the seventh) a note of each round must sound
        // on; -1 for none.
        int Degree = -1;
    };
    static const std::vector<Recipe> &Recipes();

    // A preset of one plug-in: its URI, where its file lies in the bundle, and the file.
    struct File {
        std::string Path;  // relative to the bundle, such as "presets/midi-bass-line.ttl"
        std::string Text;
    };
    // Every preset file of both plug-ins, then "presets/listing.ttl": the entries the
    // bundle's manifest lists them by, which the build appends to it. Throws std::runtime_error when a recipe's seed
    // grows no pattern that fits.
    static std::vector<File> Files();

    static std::string Uri(const Recipe &r, bool Cv);

    // The patch text and the generator's state a recipe grows.
    struct Grown {
        std::string Patch, Random;
        int Current;  // the pattern chosen, which the pattern port selects too
    };
    static Grown Grow(const Recipe &r);
};
