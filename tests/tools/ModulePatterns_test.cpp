// The piano roll's pattern strings as gremmel-host reads them out of a module's text.
#include <gtest/gtest.h>

#include <sstream>

#include "module/gremmelEngine.h"
#include "tools/ModulePatterns.h"

namespace {

// Strings that end in digits (run on into the rule count), are empty, or are longer
// than a line; and the same text cut short inside pattern 2.
TEST(ModulePatterns, StringsAreReadOutOfTheModulesText) {
    gremmelEngine m;
    const std::string Strings[4] = {"O+01", "", std::string(5000, '.') + "O", "!"};
    for (int i = 0; i < 4; i++) m.Patterns[i].CurrentString = Strings[i];
    m.Patterns[1].AddRule('7', "");
    std::array<std::string, 4> Got = ModulePatterns::Of(m);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Got[i], Strings[i]) << i;

    std::ostringstream Text;
    m.StreamOut(Text);
    std::istringstream Cut(Text.str().substr(0, Text.str().find(std::string(100, '.'))));
    EXPECT_EQ(ModulePatterns::Read(Cut), (std::array<std::string, 4>{Strings[0], Strings[1], "", ""}));

    std::istringstream Old("1 ");
    EXPECT_EQ(ModulePatterns::Read(Old), (std::array<std::string, 4>{}));
}

}  // namespace
