// The ports of both gremmel plug-ins in one table, in the CV plug-in's order: symbol, name,
// kind, range, default, properties, scale points, unit and description. The MIDI plug-in has
// every row but those marked CV only, in the same order, so ports 0 to 15 are the same in
// each and one UI serves both; the ports added later follow each plug-in's own last port and
// so differ in index. The bundle's Turtle is written from this table at build time
// (gremmel-turtle, lv2/bundle/turtle_main.cpp), run() takes its defaults from it, the UI its
// ranges and labels and the presets their ports; the named indices
// below are looked up in it at compile time. Sessions and presets store the symbols, so a
// new port is a new row at the end, and indices and symbols stay as they are.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "instrument/KeyShift.h"
#include "instrument/Meter.h"
#include "instrument/Pace.h"
#include "instrument/PatternCommands.h"
#include "instrument/Scale.h"
#include "instrument/TransportSync.h"

namespace gremmelPorts {

struct Port {
    enum Type : uint8_t { AtomIn, AtomOut, ControlIn, ControlOut, CvIn, CvOut };
    enum Property : uint8_t { Integer = 1, Toggled = 2, Enumeration = 4, Trigger = 8 };
    enum Unit : uint8_t { NoUnit, Percent, MidiNote, Bpm };
    // What an atom port's sequence carries.
    enum Carries : uint8_t { Midi = 1, Time = 2, Objects = 4 };

    const char *Symbol, *Name, *Comment;
    Type Is;
    bool CvOnly = false;
    uint8_t Properties = 0;
    float Minimum = 0.0f, Maximum = 0.0f;
    float Default = std::numeric_limits<float>::quiet_NaN();  // NaN: none (outputs, signals)
    Unit In = NoUnit;
    // Scale points: label i stands at the value Minimum + i.
    const char *const *Labels = nullptr;
    int LabelCount = 0;
    // Atom ports: what they carry, whether they are the control port, the buffer they need.
    uint8_t Supports = 0;
    bool Designated = false;
    uint32_t MinimumSize = 0;

    constexpr bool Has(Property p) const { return (Properties & p) != 0; }
    constexpr bool Input() const { return Is == AtomIn || Is == ControlIn || Is == CvIn; }
    constexpr Port OnCvOnly() const {
        Port p = *this;
        p.CvOnly = true;
        return p;
    }
};

// Labels of the ports whose words belong to no part of the instrument (yet).
inline constexpr const char *PaceLabels[] = {"Tempo", "Speed"};
inline constexpr const char *MidiInChannelLabels[] = {"All", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                      "9",   "10", "11", "12", "13", "14", "15", "16"};
inline constexpr const char *LoopLabels[Meter::LoopChoices] = {"Off", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars"};
inline constexpr const char *KeysLabels[KeyShift::Modes] = {"Restart", "Transpose", "Transpose and restart"};
inline constexpr const char *GateLabels[] = {"Pattern"};

// The rows by their kind; labels are the vocabulary's own (instrument/), when it has them.
namespace Rows {

constexpr Port Atom(Port::Type Is, const char *Symbol, const char *Name, const char *Comment, uint8_t Supports,
                    bool Designated = false, uint32_t MinimumSize = 0) {
    Port p{Symbol, Name, Comment, Is};
    p.Supports = Supports;
    p.Designated = Designated;
    p.MinimumSize = MinimumSize;
    return p;
}
constexpr Port Input(const char *Symbol, const char *Name, const char *Comment, float Minimum, float Maximum,
                     float Default, uint8_t Properties = 0, Port::Unit In = Port::NoUnit,
                     const char *const *Labels = nullptr, int LabelCount = 0) {
    Port p{Symbol, Name, Comment, Port::ControlIn};
    p.Properties = Properties;
    p.Minimum = Minimum;
    p.Maximum = Maximum;
    p.Default = Default;
    p.In = In;
    p.Labels = Labels;
    p.LabelCount = LabelCount;
    return p;
}
constexpr Port Output(const char *Symbol, const char *Name, const char *Comment, float Minimum, float Maximum,
                      uint8_t Properties) {
    Port p{Symbol, Name, Comment, Port::ControlOut};
    p.Properties = Properties;
    p.Minimum = Minimum;
    p.Maximum = Maximum;
    return p;
}
constexpr Port Signal(Port::Type Is, const char *Symbol, const char *Name, const char *Comment, float Minimum,
                      float Maximum) {
    Port p{Symbol, Name, Comment, Is};
    p.Minimum = Minimum;
    p.Maximum = Maximum;
    return p;
}
// A command's trigger port, named by the command table. (The Turtle adds when it acts.)
constexpr Port CommandPort(PatternCommands::Id c) {
    const PatternCommands::Row &r = PatternCommands::Of(c);
    return Input(r.Symbol, r.Name, r.What, 0, 1, 0, Port::Toggled | Port::Trigger);
}

using C = PatternCommands::Id;
constexpr uint8_t Whole = Port::Integer, Choice = Port::Integer | Port::Enumeration;

// In "midi_in"'s description, {commands} stands for the command table's controllers.
inline constexpr Port Table[] = {
    Atom(Port::AtomIn, "midi_in", "MIDI in",
         "A note-on restarts the pattern on that note, its note-off lets the trigger fall. From a MIDI controller: "
         "Program Change 0 to 3 selects that pattern; {commands}, once per rise through 64. With MIDI in channel set, "
         "the other channels are not heard at all.",
         Port::Midi | Port::Time | Port::Objects, true),
    Atom(Port::AtomOut, "midi_out", "MIDI out", "The notes played, with sample-exact times.", Port::Midi),
    Atom(Port::AtomOut, "notify", "Notify", "Patterns and settings for the plug-in window.", Port::Objects, false,
         131072),
    Input("pattern", "Pattern", "The pattern that plays, and the parent when breeding.", 0, 3, 0, Whole),
    Input("speed", "Speed",
          "With pace on Speed: a step every (1 - speed) / 2 seconds; 0 is a step every half second, 1 a step on "
          "every sample.",
          0.0f, 1.0f, 0.0f),
    Input("mutation", "Mutation", "Mutation rate for Breed, in whole percents.", 0, 100, 2, Whole, Port::Percent),
    Input("note_cut", "NoteCut", "When on, a note-off also sends 0 Hz on note out.", 0, 1, 0, Port::Toggled),
    CommandPort(C::Push),
    CommandPort(C::Clear),
    CommandPort(C::Breed),
    CommandPort(C::Undo),
    CommandPort(C::Redo),
    Output("generations", "Generations",
           "Rewriting steps since the last Clear, shown up to 100 (the window shows every one).", 0, 100, Whole),
    Output("length", "Length", "Symbols in the selected pattern.", 0, 67108864, Whole),
    Input("sync", "Sync", "Steps follow the host's transport at the division, instead of the own tempo or the speed.",
          0, 1, 0, Port::Toggled),
    Input("division", "Division", "The note value of one step, at the host's tempo or the own one.", 0,
          TransportSync::Divisions - 1, Pace::DefaultDivision, Choice, Port::NoUnit, TransportSync::DivisionLabels,
          TransportSync::Divisions),
    Signal(Port::CvIn, "note_in", "note in", "A frequency, 0 to 13000 Hz as -1 to +1: the note a restart takes.", -1.0f,
           1.0f)
        .OnCvOnly(),
    Signal(Port::CvIn, "trigger_in", "trigger in", "High from 0.01: a rising edge restarts the pattern.", 0.0f, 1.0f)
        .OnCvOnly(),
    Signal(Port::CvOut, "note_out", "note out", "The note's frequency, 0 to 13000 Hz as -1 to +1.", -1.0f, 1.0f)
        .OnCvOnly(),
    Signal(Port::CvOut, "trigger_out", "trigger out", "1 while a note sounds, 0 after its note-off.", 0.0f, 1.0f)
        .OnCvOnly(),
    // The later ports: from here each plug-in's indices differ.
    Input("scale", "Scale", "The scale the note pointer walks: each step of it is one degree.", 0, Scale::Kinds - 1,
          Scale::MinorPentatonic, Choice, Port::NoUnit, Scale::Labels, Scale::Kinds),
    Input("root", "Root", "The key: the scale's first degree, the note a transport start plays from.", 0, 11, 9, Choice,
          Port::NoUnit, Scale::RootLabels, 12),
    Input("low", "Lowest note", "Notes below are folded up by octaves.", 0, 127, 48, Whole, Port::MidiNote),
    Input("high", "Highest note", "Notes above are folded down by octaves.", 0, 127, 84, Whole, Port::MidiNote),
    Input("channel", "MIDI channel", "The channel of the notes on MIDI out.", 1, 16, 1, Whole),
    Input("velocity", "Velocity", "The velocity of the notes on MIDI out.", 1, 127, 100, Whole),
    Input("tempo", "Tempo", "The plug-in's own tempo, a step on every division, with sync off and pace on Tempo.",
          float(Pace::MinBeatsPerMinute), float(Pace::MaxBeatsPerMinute), float(Pace::DefaultBeatsPerMinute), 0,
          Port::Bpm),
    Input("pace", "Pace", "With sync off: steps at the own tempo and division, or at the speed.", 0, 1, 0, Choice,
          Port::NoUnit, PaceLabels, 2),
    Input("midi_in_channel", "MIDI in channel",
          "The channel MIDI in hears, for control and notes alike: All, or one of 1 to 16.", 0, 16, 0, Choice,
          Port::NoUnit, MidiInChannelLabels, 17),
    Output("refused", "Refused",
           "How many commands and states were refused since the plug-in was loaded: a Push, Clear or Breed past "
           "64 Mi symbols, a command out of memory or asked for while 16 wait, a damaged, cut or unknown state or "
           "one past 64 Mi symbols; shown up to 1000000. The host's log and the plug-in's window say why.",
           0, 1000000, Whole),
    Signal(Port::CvOut, "pitch_out", "pitch out",
           "The played note in volts per octave: 0 V is middle C (MIDI note 60, C4), 1 V an octave up. While no note "
           "sounds it holds the last note's pitch.",
           -5.0f, 5.6f)
        .OnCvOnly(),
    // The wave's new controls; every default plays as before.
    Input("loop", "Loop",
          "The loop length: at every boundary of so many bars (the host's with Sync, four beats from the start or "
          "the last restart with the own tempo) the pattern starts again from its first symbol, the note pointer on "
          "the root. Nothing at the module's Speed.",
          0, Meter::LoopChoices - 1, 0, Choice, Port::NoUnit, LoopLabels, Meter::LoopChoices),
    Input("keys", "Keys",
          "What a key on MIDI in (and, on the CV plug-in, the note on note in where trigger in rises) does: restart "
          "the pattern; move every note played by the key's distance from middle C until the next key, without a "
          "restart; or both.",
          0, KeyShift::Modes - 1, KeyShift::Restart, Choice, Port::NoUnit, KeysLabels, KeyShift::Modes),
    Input("density", "Density",
          "The share of notes that sound: below 100 the youngest (those of the latest Pushes) drop first, the same "
          "ones in every pass.",
          0, 100, 100, Whole, Port::Percent),
    Input("accent", "Accent", "Velocity added to a note by its age: all of it to the oldest, none to the youngest.", 0,
          127, 0, Whole),
    Input("spread", "Spread",
          "Each note's velocity moved by up to this much either way, by its place in the pattern, the same in every "
          "pass.",
          0, 40, 0, Whole),
    Input("gate", "Gate",
          "The length of a note in percent of a step, or its own end if that comes first; Pattern: as the pattern "
          "holds it.",
          0, 100, 0, Whole, Port::Percent, GateLabels, 1),
    Input("swing", "Swing",
          "The share of a pair of steps the first one takes, the pairs counted from the bar; with the own tempo or "
          "Sync.",
          Meter::StraightSwing, Meter::MostSwing, Meter::StraightSwing, Whole, Port::Percent),
    Output("plays", "Plays",
           "1 when the selected pattern plays by the rule: from its first symbol, on the root, its first 64 steps "
           "hold 6 note-ons on 3 notes, the first within 8 steps, and no 24 steps without one.",
           0, 1, Port::Toggled),
};

}  // namespace Rows

using Rows::Table;

// The ports of the CV plug-in or the MIDI one.
constexpr uint32_t Count(bool Cv) {
    uint32_t n = 0;
    for (const Port &p : Table) n += Cv || !p.CvOnly;
    return n;
}
// The index of the port Symbol on the CV plug-in or the MIDI one; Count(Cv) when it has none.
constexpr uint32_t Index(std::string_view Symbol, bool Cv) {
    uint32_t i = 0;
    for (const Port &p : Table) {
        if (!Cv && p.CvOnly) continue;
        if (Symbol == p.Symbol) return i;
        ++i;
    }
    return i;
}
// The row of port n on a plug-in (n below Count(Cv)).
constexpr const Port &At(uint32_t n, bool Cv) {
    for (const Port &p : Table)
        if ((Cv || !p.CvOnly) && n-- == 0) return p;
    return Table[0];
}

// The row of the port Symbol.
constexpr const Port &Find(std::string_view Symbol) {
    for (const Port &p : Table)
        if (Symbol == p.Symbol) return p;
    throw "a port of the table";
}

// Indices looked up by symbol; one that is not as named stops the build.
constexpr uint32_t Same(std::string_view Symbol) {
    return Index(Symbol, true) == Index(Symbol, false) ? Index(Symbol, false)
                                                       : throw "a port both plug-ins have at one index";
}
constexpr uint32_t OnCv(std::string_view Symbol) {
    return Index(Symbol, true) < Count(true) && Index(Symbol, false) == Count(false)
               ? Index(Symbol, true)
               : throw "a port of the CV plug-in alone";
}

constexpr uint32_t MidiIn = Same("midi_in"), MidiOut = Same("midi_out"), Notify = Same("notify"),
                   Pattern = Same("pattern"), Speed = Same("speed"), Mutation = Same("mutation"),
                   NoteCut = Same("note_cut"), Generations = Same("generations"), Length = Same("length"),
                   Sync = Same("sync"), Division = Same("division");
constexpr uint32_t NoteIn = OnCv("note_in"), TriggerIn = OnCv("trigger_in"), NoteOut = OnCv("note_out"),
                   TriggerOut = OnCv("trigger_out"), PitchOut = OnCv("pitch_out");
// A command's trigger port, the same on both.
constexpr uint32_t Of(PatternCommands::Id c) { return Same(PatternCommands::Of(c).Symbol); }
// Each command's port, in the command table's order.
constexpr std::array<uint32_t, PatternCommands::Count> CommandPorts = [] {
    std::array<uint32_t, PatternCommands::Count> a{};
    for (int k = 0; k < PatternCommands::Count; ++k) a[k] = Of(PatternCommands::Table[k].Which);
    return a;
}();
constexpr uint32_t Push = Of(PatternCommands::Id::Push), Clear = Of(PatternCommands::Id::Clear),
                   Breed = Of(PatternCommands::Id::Breed), Undo = Of(PatternCommands::Id::Undo),
                   Redo = Of(PatternCommands::Id::Redo);

// The later ports, from "scale" on: their place after each plug-in's first later port, which
// both share up to "refused" (the CV plug-in's pitch_out follows it).
constexpr uint32_t MidiFirst = Index("scale", false), CvFirst = Index("scale", true);
constexpr uint32_t Later(std::string_view Symbol) {
    return Index(Symbol, false) - MidiFirst == Index(Symbol, true) - CvFirst ? Index(Symbol, false) - MidiFirst
                                                                             : throw "a later port before pitch_out";
}
constexpr uint32_t ScaleType = Later("scale"), Root = Later("root"), Low = Later("low"), High = Later("high"),
                   Channel = Later("channel"), Velocity = Later("velocity"), Tempo = Later("tempo"),
                   PaceMode = Later("pace"), MidiInChannel = Later("midi_in_channel"), Refused = Later("refused");
// The index of such a later port on the CV plug-in or the MIDI one.
constexpr uint32_t Extra(uint32_t k, bool Cv) { return (Cv ? CvFirst : MidiFirst) + k; }
// A port both have, at an index of each.
struct Each {
    uint32_t Midi, Cv;
    constexpr uint32_t operator()(bool OnCv) const { return OnCv ? Cv : Midi; }
};
constexpr Each Both(std::string_view Symbol) {
    return Index(Symbol, false) < Count(false) ? Each{Index(Symbol, false), Index(Symbol, true)}
                                               : throw "a port of both plug-ins";
}
constexpr Each Plays = Both("plays");
// PaceMode's values: the own tempo, or the module's Speed.
enum : int { PaceTempo = 0, PaceSpeed = 1 };

constexpr uint32_t MidiCount = Count(false), CvCount = Count(true), MostPorts = CvCount;

// The control inputs from "scale" on, in order: the same rows on both plug-ins.
constexpr uint32_t LaterInputs = [] {
    uint32_t n = 0;
    for (uint32_t i = MidiFirst; i < MidiCount; ++i) n += At(i, false).Is == Port::ControlIn;
    return n;
}();
// Their indices on a plug-in, by their place among them.
constexpr std::array<uint32_t, LaterInputs> LaterInputPorts(bool Cv) {
    std::array<uint32_t, LaterInputs> a{};
    uint32_t k = 0;
    for (uint32_t i = Cv ? CvFirst : MidiFirst; i < Count(Cv); ++i)
        if (At(i, Cv).Is == Port::ControlIn) a[k++] = i;
    return a;
}
// Their defaults, for one the host left unconnected.
constexpr std::array<float, LaterInputs> LaterDefaults = [] {
    std::array<float, LaterInputs> a{};
    for (uint32_t k = 0; k < LaterInputs; ++k) a[k] = At(LaterInputPorts(false)[k], false).Default;
    return a;
}();
// The first ones' places among them are their places among the later ports: run() reads
// them by the names above.
static_assert(LaterInputPorts(false)[MidiInChannel] == Extra(MidiInChannel, false) &&
                  LaterInputPorts(true)[MidiInChannel] == Extra(MidiInChannel, true),
              "no output among the later ports before midi_in_channel");

}  // namespace gremmelPorts
