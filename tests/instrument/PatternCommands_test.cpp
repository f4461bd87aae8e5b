// The command table's checks: a table out of order, with a gap between its controllers or on
// the channel mode messages fails them (at compile time, as the table's own check would), and
// each controller finds its own row.
#include "instrument/PatternCommands.h"

#include <gtest/gtest.h>

namespace {

using Id = PatternCommands::Id;
using Row = PatternCommands::Row;

constexpr Row Swapped[] = {{Id::Clear, "clear", "Clear", 102, ""}, {Id::Push, "push", "Push", 103, ""}};
constexpr Row Gap[] = {{Id::Push, "push", "Push", 102, ""}, {Id::Clear, "clear", "Clear", 104, ""}};
constexpr Row ModeMessages[] = {{Id::Push, "push", "Push", 119, ""}, {Id::Clear, "clear", "Clear", 120, ""}};
constexpr Row Fine[] = {{Id::Push, "push", "Push", 20, ""}, {Id::Clear, "clear", "Clear", 21, ""}};
static_assert(!PatternCommands::InOrder(Swapped) && !PatternCommands::InOrder(Gap) &&
                  !PatternCommands::InOrder(ModeMessages) && PatternCommands::InOrder(Fine),
              "the order check tells a broken table");

TEST(PatternCommands, EachControllerFindsItsOwnRowAndItsNeighboursNone) {
    for (const Row &r : PatternCommands::Table) {
        EXPECT_EQ(PatternCommands::OnController(r.Controller), &r) << r.Name;
        EXPECT_EQ(&PatternCommands::Of(r.Which), &r) << r.Name;
    }
    EXPECT_EQ(PatternCommands::OnController(PatternCommands::Table[0].Controller - 1), nullptr);
    EXPECT_EQ(PatternCommands::OnController(PatternCommands::Table[PatternCommands::Count - 1].Controller + 1),
              nullptr);
}

}  // namespace
