#include "lv2/ui/WindowPorts.h"

#include "instrument/Pace.h"
#include "instrument/Scale.h"

namespace WindowPorts {

namespace {

using namespace gremmelPorts;

constexpr Control Later(const char *Label, Group In, Kind Is, uint32_t k, float Low, float High, float Default,
                        const char *const *Items = nullptr) {
    return {Label, In, Is, Extra(k, false), Extra(k, true), Low, High, Default, Items};
}
constexpr Control New(const char *Label, Group In, Kind Is, uint32_t k, float Low, float High, float Default,
                      const char *const *Items = nullptr) {
    return {Label, In, Is, AddedPort(k, false), AddedPort(k, true), Low, High, Default, Items};
}
constexpr Control Both(const char *Label, Group In, Kind Is, uint32_t p, float Low, float High, float Default,
                       const char *const *Items = nullptr) {
    return {Label, In, Is, p, p, Low, High, Default, Items};
}

const char *const PaceItems[] = {"Tempo", "Speed"};
const char *const DivisionItems[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T", "1/8T", "1/16T"};
const char *const LoopItems[] = {"Off", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars"};
const char *const KeysItems[] = {"Restart", "Transpose", "Transpose and restart"};
const char *const ChannelItems[] = {"All", "1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                    "9",   "10", "11", "12", "13", "14", "15", "16"};

}  // namespace

const Control Controls[] = {
    Later("Scale", Group::Pitch, Kind::Choice, ScaleType, 0, Scale::Kinds - 1, Scale::MinorPentatonic, Scale::Labels),
    Later("Key", Group::Pitch, Kind::Choice, Root, 0, 11, 9, Scale::RootLabels),
    Later("Lowest note", Group::Pitch, Kind::Number, Low, 0, 127, 48),
    Later("Highest note", Group::Pitch, Kind::Number, High, 0, 127, 84),
    Later("Pace", Group::Time, Kind::Choice, PaceMode, PaceTempo, PaceSpeed, PaceTempo, PaceItems),
    Both("Speed", Group::Time, Kind::Slider, gremmelPorts::Speed, 0, 1, 0),
    Later("Tempo", Group::Time, Kind::Number, Tempo, Pace::MinBeatsPerMinute, Pace::MaxBeatsPerMinute,
          Pace::DefaultBeatsPerMinute),
    Both("Division", Group::Time, Kind::Choice, Division, 0, 8, Pace::DefaultDivision, DivisionItems),
    Both("Sync to host", Group::Time, Kind::Toggle, Sync, 0, 1, 0),
    New("Loop", Group::Time, Kind::Choice, Loop, 0, 5, 0, LoopItems),
    New("Swing %", Group::Time, Kind::Number, Swing, 50, 75, 50),
    Later("Channel", Group::Notes, Kind::Number, Channel, 1, 16, 1),
    Later("Velocity", Group::Notes, Kind::Number, Velocity, 1, 127, 100),
    New("Accent", Group::Notes, Kind::Number, Accent, 0, 127, 0),
    New("Spread", Group::Notes, Kind::Number, Spread, 0, 40, 0),
    New("Gate %", Group::Notes, Kind::Number, Gate, 0, 100, 0),
    New("Density %", Group::Notes, Kind::Number, Density, 0, 100, 100),
    Both("Note cut", Group::Notes, Kind::Toggle, NoteCut, 0, 1, 0),
    New("Keys", Group::Input, Kind::Choice, Keys, 0, 2, 0, KeysItems),
    Later("MIDI in", Group::Input, Kind::Choice, MidiInChannel, 0, 16, 0, ChannelItems),
    Both("Mutation %", Group::Breeding, Kind::Number, gremmelPorts::Mutation, 0, 100, 2),
};
const int Count = sizeof Controls / sizeof Controls[0];

}  // namespace WindowPorts
