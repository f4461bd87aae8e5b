// gremmel-turtle FILE: writes the bundle's gremmel.ttl, both plug-ins, to FILE. The
// ports come from the port table (lv2/shared/gremmelPorts.h); what is the plug-ins' own,
// their URIs, names, version, features and extensions, is written here. The build runs it
// into build/lv2/gremmel.lv2.
#include <cmath>
#include <cstdio>
#include <string>

#include "lv2/shared/gremmelPorts.h"
#include "lv2/shared/gremmelURIs.h"

namespace {

using gremmelPorts::Port;

// One version for both: the minor number even for a release, as LV2 has it.
constexpr int MinorVersion = 4, MicroVersion = 0;

// The compiler joins the two raw strings with the URI between them, so GREMMEL_URI_UI has to be a
// string literal, not a variable.
const char *const Head = R"(@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .
@prefix doap:   <http://usefulinc.com/ns/doap#> .
@prefix log:    <http://lv2plug.in/ns/ext/log#> .
@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .
@prefix midi:   <http://lv2plug.in/ns/ext/midi#> .
@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .
@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .
@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .
@prefix state:  <http://lv2plug.in/ns/ext/state#> .
@prefix time:   <http://lv2plug.in/ns/ext/time#> .
@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .
@prefix units:  <http://lv2plug.in/ns/extensions/units#> .
@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .
@prefix work:   <http://lv2plug.in/ns/ext/worker#> .

# Written by gremmel-turtle from the port table: edit lv2/shared/gremmelPorts.h, not this.
# Two plug-ins in one binary: Ardour refuses any plug-in with a CV port, so the MIDI one
# has none. Ports keep their index and symbol in both: sessions and presets store them.
# Each file of the bundle names the types of what it links to, so it reads on its own.

<)" GREMMEL_URI_UI R"(> a ui:X11UI .
)";

// A Turtle string in double quotes. Only the backslash and the quote are escaped, so a"b becomes
// "a\"b"; a line break would go out as it is, which this short form of string may not hold, so
// texts must stay on one line.
std::string Quoted(const std::string &s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') o += '\\';
        o += c;
    }
    return o + "\"";
}

// A port of whole values writes integers; the others decimals, with at least one place.
std::string Number(const Port &p, float v) {
    char b[32];
    // Having any property counts, not Integer alone: 4 is then written as 4. Without one it is
    // 4.0, since %g would drop the point and Turtle would read an integer, and 0.25 stays 0.25.
    if (p.Properties)
        std::snprintf(b, sizeof b, "%d", static_cast<int>(std::lround(v)));
    else
        std::snprintf(b, sizeof b, v == std::floor(v) ? "%.1f" : "%g", double(v));
    return b;
}

// "a, b and c".
template <class Say>
std::string Listed(Say Each) {
    std::string s;
    for (int k = 0; k < PatternCommands::Count; ++k) {
        // The separator goes in front of a row: of three rows the second gets the comma and the
        // last the "and", while a single row stands alone.
        if (k) s += k + 1 == PatternCommands::Count ? " and " : ", ";
        s += Each(PatternCommands::Table[k]);
    }
    return s;
}

// The port's comment, with {commands} replaced by text built from PatternCommands::Table, so the
// controller numbers and names follow that table. Only the first {commands} is replaced, and in a
// trigger's comment none is, as that returns earlier.
std::string Comment(const Port &p) {
    std::string s = p.Comment;
    if (p.Has(Port::Trigger)) return s + " (on a change from 0 to 1).";
    const std::string Token = "{commands}";
    const std::size_t At = s.find(Token);
    if (At != std::string::npos)
        s.replace(
            At, Token.size(),
            "Control Change " + Listed([](const PatternCommands::Row &r) { return std::to_string(r.Controller); }) +
                " at 64 or above press " + Listed([](const PatternCommands::Row &r) { return std::string(r.Name); }));
    return s;
}

// Writes the inside of one port's block; WritePlugin writes the brackets around it.
void WritePort(const Port &p, uint32_t Index) {
    // p.Is is the index here, so the strings must keep the order of its values.
    static const char *const Types[] = {"lv2:InputPort , atom:AtomPort",   "lv2:OutputPort , atom:AtomPort",
                                        "lv2:InputPort , lv2:ControlPort", "lv2:OutputPort , lv2:ControlPort",
                                        "lv2:InputPort , lv2:CVPort",      "lv2:OutputPort , lv2:CVPort"};
    std::printf("\t\ta %s ;\n", Types[p.Is]);
    std::printf("\t\tlv2:index %u ;\n", Index);
    std::printf("\t\tlv2:symbol %s ;\n", Quoted(p.Symbol).c_str());
    std::printf("\t\tlv2:name %s ;\n", Quoted(p.Name).c_str());
    // No semicolon ends this line: each optional part below starts with its own, so whichever is
    // written last leaves none dangling before the bracket.
    std::printf("\t\trdfs:comment %s", Quoted(Comment(p)).c_str());
    if (p.Is == Port::AtomIn || p.Is == Port::AtomOut) {
        std::string Carries;
        // A port with Midi and Time gives "midi:MidiEvent , time:Position". An atom port needs at
        // least one of the three, or atom:supports would have no object.
        for (auto [Bit, Name] : {std::pair{Port::Midi, "midi:MidiEvent"}, std::pair{Port::Time, "time:Position"},
                                 std::pair{Port::Objects, "atom:Object"}})
            if (p.Supports & Bit) Carries += (Carries.empty() ? "" : " , ") + std::string(Name);
        std::printf(" ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports %s", Carries.c_str());
        if (p.Designated) std::printf(" ;\n\t\tlv2:designation lv2:control");
        if (p.MinimumSize) std::printf(" ;\n\t\trsz:minimumSize %u", p.MinimumSize);
        std::printf("\n");
        // An atom port has no default, range, unit or scale points, which all follow from here.
        return;
    }
    std::string Properties;
    for (auto [Bit, Name] :
         {std::pair{Port::Integer, "lv2:integer"}, std::pair{Port::Toggled, "lv2:toggled"},
          std::pair{Port::Enumeration, "lv2:enumeration"}, std::pair{Port::Trigger, "pprops:trigger"}})
        if (p.Has(Bit)) Properties += (Properties.empty() ? "" : " , ") + std::string(Name);
    if (!Properties.empty()) std::printf(" ;\n\t\tlv2:portProperty %s", Properties.c_str());
    // Indexed by p.In; the null keeps the place of the unitless case, which the test below skips.
    static const char *const Units[] = {nullptr, "units:pc", "units:midiNote", "units:bpm"};
    if (p.In != Port::NoUnit) std::printf(" ;\n\t\tunits:unit %s", Units[p.In]);
    // NaN marks a port that has no default to declare.
    if (!std::isnan(p.Default)) std::printf(" ;\n\t\tlv2:default %s", Number(p, p.Default).c_str());
    std::printf(" ;\n\t\tlv2:minimum %s ;\n\t\tlv2:maximum %s", Number(p, p.Minimum).c_str(),
                Number(p, p.Maximum).c_str());
    // Labels name consecutive values from the minimum up: with a minimum of 1, three labels get 1,
    // 2 and 3. A gap between values cannot be expressed this way.
    for (int i = 0; i < p.LabelCount; ++i)
        std::printf("%s[ rdfs:label %s ; rdf:value %s ]", i ? " ,\n\t\t\t" : " ;\n\t\tlv2:scalePoint ",
                    Quoted(p.Labels[i]).c_str(), Number(p, p.Minimum + float(i)).c_str());
    std::printf("\n");
}

void WritePlugin(bool Cv) {
    std::printf("\n<%s>\n", Cv ? GREMMEL_URI_CV : GREMMEL_URI_MIDI);
    std::printf("\ta lv2:Plugin , %s ;\n", Cv ? "lv2:GeneratorPlugin" : "lv2:MIDIPlugin");
    std::printf("\tdoap:name \"gremmel (%s)\" ;\n", Cv ? "CV" : "MIDI");
    std::printf("\trdfs:comment \"A pattern sequencer of four L-system patterns, with %s.\" ;\n",
                Cv ? "CV and MIDI in and out" : "MIDI in and out");
    std::printf("\tlv2:minorVersion %d ;\n\tlv2:microVersion %d ;\n", MinorVersion, MicroVersion);
    // This text is itself the printf format, so a percent sign in the UI's URI would be taken as a
    // conversion.
    std::printf("\tlv2:requiredFeature urid:map ;\n"
                "\tlv2:optionalFeature work:schedule , log:log ;\n"
                "\tlv2:extensionData state:interface , work:interface ;\n"
                "\t# The default state holds no patch: restored, it makes the plug-in a new instance.\n"
                "\tstate:state [ ] ;\n"
                "\tui:ui <" GREMMEL_URI_UI "> ;\n"
                "\tlv2:port [\n");
    // The loop's i both picks the port and becomes its lv2:index, so the indices run from 0
    // without gaps, as LV2 requires.
    for (uint32_t i = 0; i < gremmelPorts::Count(Cv); ++i) {
        // Closes the port before and opens the next; the first bracket was opened above and the
        // last is closed after the loop.
        if (i) std::printf("\t] , [\n");
        WritePort(gremmelPorts::At(i, Cv), i);
    }
    std::printf("\t] .\n");
}

}  // namespace

int main(int argc, char **argv) {
    // From here stdout is FILE, emptied first, which is why the writers can use plain printf.
    if (argc != 2 || !std::freopen(argv[1], "w", stdout)) {
        std::fprintf(stderr, "usage: gremmel-turtle FILE (a file it can write)\n");
        return 2;
    }
    std::fputs(Head, stdout);
    WritePlugin(true);
    WritePlugin(false);
    // The writers check no printf, so failures are gathered here: the flush brings out what is
    // still buffered, where a full disk may first show, and ferror remembers an earlier failed
    // write. The exit status 1 tells this from the 2 of a bad call.
    return std::fflush(stdout) || std::ferror(stdout) ? 1 : 0;
}
