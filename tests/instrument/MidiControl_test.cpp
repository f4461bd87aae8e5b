#include "instrument/MidiControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = MidiControl::Action;

MidiControl::Request Send(MidiControl &c, std::vector<uint8_t> m) {
    return c.Take(m.data(), static_cast<uint32_t>(m.size()));
}

// The command a message pressed, by name; "" for none.
std::string Pressed(const MidiControl::Request &r) {
    return r.What == Action::Press ? PatternCommands::Of(r.Command).Name : "";
}

TEST(MidiControl, ProgramChangesZeroToThreeSelectThatPattern) {
    MidiControl c;
    for (uint8_t p = 0; p < 4; ++p) {
        const auto r = Send(c, {0xC0, p});
        EXPECT_EQ(r.What, Action::Select);
        EXPECT_EQ(r.Pattern, p);
    }
    EXPECT_EQ(Send(c, {0xC0, 4}).What, Action::None);
    EXPECT_EQ(Send(c, {0xC0, 127}).What, Action::None);
}

TEST(MidiControl, EachControllerPressesOncePerRiseThroughSixtyFour) {
    for (const PatternCommands::Row &Command : PatternCommands::Table) {
        MidiControl c;
        std::vector<std::string> Seen;
        for (uint8_t v : {0, 63, 64, 127, 100, 64, 63, 0, 127, 127, 10, 90})
            Seen.push_back(Pressed(Send(c, {0xB0, Command.Controller, v})));
        const std::string k = Command.Name;
        const std::vector<std::string> Expected = {"", "", k, "", "", "", "", "", k, "", "", k};
        EXPECT_EQ(Seen, Expected) << "CC " << int(Command.Controller);
    }
}

TEST(MidiControl, OtherMessagesAndChannelsAskForNothing) {
    struct Case {
        int Channel;
        std::vector<uint8_t> Message;
    };
    const Case Cases[] = {
        {0, {0xB0, uint8_t(PatternCommands::Table[0].Controller - 1), 127}},  // neighbours of the range
        {0, {0xB0, uint8_t(PatternCommands::Table[PatternCommands::Count - 1].Controller + 1), 127}},
        {0, {0xB0, 64, 127}},  // sustain
        {0, {0x90, 60, 100}},  // notes are not commands
        {0, {0x80, 60, 0}},
        {0, {0xE0, 0, 64}},     // pitch bend
        {0, {0xA0, 102, 127}},  // poly pressure on note 102
        {0, {0xD0, 2}},         // channel pressure
        {0, {0xB0, 102}},       // cut short
        {0, {0xC0}},
        {0, {0xB0, 102, 0xC0}},    // a data byte of 128 or more
        {0, {0xB0, 0xE6, 127}},    //
        {0, {0xC0, 0x81}},         //
        {0, {0xB0, 102, 127, 0}},  // longer than its kind
        {0, {0xC0, 1, 0}},         //
        {0, {0x66, 0x7F}},         // running status data without a status byte
        {0, {0xF0, 0x7E, 0xF7}},   // system exclusive
        {2, {0xB0, 102, 127}},     // channel 1 while listening to channel 2
        {2, {0xC2, 1}},            // channel 3
        {16, {0xB0, 104, 127}},
    };
    for (const Case &k : Cases) {
        MidiControl c;
        c.Channel = k.Channel;
        EXPECT_EQ(Send(c, k.Message).What, Action::None) << "channel " << k.Channel << ", status " << int(k.Message[0]);
    }
}

TEST(MidiControl, TheChosenChannelIsHeardAndRisesAreKeptPerChannel) {
    MidiControl c;
    c.Channel = 10;
    EXPECT_EQ(Pressed(Send(c, {0xB9, 102, 127})), "Push");
    EXPECT_EQ(Send(c, {0xC9, 3}).Pattern, 3);
    MidiControl All;
    EXPECT_EQ(Pressed(Send(All, {0xB0, 103, 127})), "Clear");
    // Channel 2's controller is low: its rise presses even while channel 1's stays high.
    EXPECT_EQ(Pressed(Send(All, {0xB1, 103, 127})), "Clear");
    EXPECT_EQ(Send(All, {0xB0, 103, 127}).What, Action::None);
}

}  // namespace
