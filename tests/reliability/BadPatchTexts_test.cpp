// Damaged patch texts: the module must stay usable and end up either untouched or fully
// loaded. Beside the shared checks (two modules agree, the result reads back to itself,
// 64 blocks play), a text cut short must leave exactly the old state or exactly the state
// the whole text gives.
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsys/LSys.h"
#include "module/gremmel.h"
#include "support/PatchProbe.h"

namespace {

// The text returned describes m after the load, so a refused text gives back the text of the state
// m had before.
std::string Load(gremmel &m, const std::string &Text) {
    std::istringstream in(Text);
    m.StreamIn(in);
    return PatchProbe::TextOf(m);
}

// Texts of modules in several states: fresh, grown, bred with odd settings, and with an
// empty string, an empty body and a pattern without rules.
std::vector<std::string> ValidTexts() {
    std::vector<std::string> texts;
    // Seeded before m is built, since a new module already has rules in its patterns. Each later
    // text builds on the state before it.
    std::srand(3);
    gremmel m;
    texts.push_back(PatchProbe::TextOf(m));
    m.Clear();
    m.Push();
    m.Push();
    texts.push_back(PatchProbe::TextOf(m));
    PatchProbe::MakeDistinct(m, 2);
    m.Position = -5;
    m.Clock = 2.51e-05f;
    texts.push_back(PatchProbe::TextOf(m));
    m.Patterns[0].CurrentString.clear();
    m.Patterns[1].AddRule('7', "");
    m.Patterns[2].Kill();
    texts.push_back(PatchProbe::TextOf(m));
    return texts;
}

}  // namespace

TEST(BadPatchTexts, EveryCutOfAValidTextLeavesOldStateOrWholeText) {
    const HostInfo host = PatchProbe::ProbeHost();
    std::srand(11);
    gremmel m;
    m.Initialise(&host);
    PatchProbe::MakeDistinct(m, 5);
    const std::string old = PatchProbe::TextOf(m);
    long cuts = 0;
    for (const std::string &whole : ValidTexts()) {
        for (size_t k = 0; k <= whole.size(); ++k) {
            const std::string after = Load(m, whole.substr(0, k));
            ASSERT_TRUE(after == old || after == whole) << "cut at byte " << k << " of:\n"
                                                        << whole << "\nleft:\n"
                                                        << after;
            ASSERT_EQ("", PatchProbe::Consistency(m)) << "cut at byte " << k;
            m.Execute();
            // Back to old before the next cut. Otherwise, once one cut had loaded the whole text,
            // later refused cuts would leave that state and pass as whole, hiding a failure to
            // keep the old one.
            Load(m, old);
            ++cuts;
        }
        // The whole text always loads.
        EXPECT_EQ(whole, Load(m, whole));
        Load(m, old);
    }
    RecordProperty("cuts", std::to_string(cuts));
}

TEST(BadPatchTexts, OddValuesAndCounts) {
    // A pattern here is a leading 1, the string length, the string, and the rule count straight
    // after it, so "1 1 00" holds the string "0" and no rules. Each takes 8 bytes with its blank
    // line, and patterns.substr(8) leaves three for a damaged one to join.
    const std::string patterns = "1 1 00\n\n1 1 00\n\n1 1 00\n\n1 1 00\n\n";
    // The version comes first, then eleven values; NoteCut is the fourth of these and Current the
    // fifth.
    const std::string settings = "2  0.5 0 0 0 0 0 2 0 0 64 64\n";
    struct Case {
        const char *Name;
        std::string Text;
    };
    // 1e+39 is past the largest float and 1e-50 below the smallest. The NUL case gives its length
    // because a plain literal would end at the first NUL; 31 also counts the closing one, so a
    // second NUL sits before the patterns.
    const Case cases[] = {
        {"empty text", ""},
        {"blanks only", "   \n\n "},
        {"version 1 alone", "1 "},
        {"version 1 with settings and patterns after it", "1  0.25 0 0 1 2 0 2 0 0 64 64\n" + patterns},
        {"version 0", "0 " + settings.substr(2) + patterns},
        {"negative version", "-2 " + settings.substr(2) + patterns},
        {"Current 7", "2  0.5 0 0 0 7 0 2 0 0 64 64\n" + patterns},
        {"Current -1", "2  0.5 0 0 0 -1 0 2 0 0 64 64\n" + patterns},
        {"string length -1", settings + "1 -1 0\n\n" + patterns.substr(8)},
        {"string length 2^31-1", settings + "1 2147483647 O+O-\n\n" + patterns.substr(8)},
        {"string length 2^63-1", settings + "1 9223372036854775807 O\n\n" + patterns.substr(8)},
        {"rule count -1", settings + "1 1 0-1\n\n" + patterns.substr(8)},
        {"rule count 2^31-1", settings + "1 1 02147483647\n0 2 +O\n\n" + patterns.substr(8)},
        {"rule count 2^31-1 at the end", settings + patterns.substr(8) + "1 1 02147483647\n"},
        {"body length -1", settings + "1 1 01\n0 -1 \n\n" + patterns.substr(8)},
        {"body length 2^31-1", settings + "1 1 01\n0 2147483647 +O\n\n" + patterns.substr(8)},
        {"rule count past int", settings + "1 1 099999999999\n\n" + patterns.substr(8)},
        {"huge and tiny floats", "2  1e+39 -1e+39 0 0 0 0 2 1e-50 nan 64 64\n" + patterns},
        {"integers at the edge", "2  0.5 0 2147483647 1 3 2147483647 -2147483648 0 1 2147483647 -2147483648\n"
                                 "1 4 ++++0\n\n1 4 ----0\n\n1 2 O!0\n\n1 3 +O+0\n\n"},
        {"NoteCut 2", "2  0.5 0 0 2 0 0 2 0 0 64 64\n" + patterns},
        {"no line ends", "2 0.5 0 0 0 0 0 2 0 0 64 64 1 1 00 1 1 00 1 1 00 1 1 00"},
        {"NUL bytes", std::string("2  0.5\0 0 0 0 0 0 2 0 0 64 64\n", 31) + patterns},
    };
    for (const Case &c : cases) {
        EXPECT_EQ("", PatchProbe::CheckModuleText(c.Text)) << c.Name;
        // Drops as many bytes as settings has, which leaves just the patterns when the head has
        // that length; with another head the cut falls elsewhere and makes one more damaged input.
        const std::string pattern = c.Text.size() > settings.size() ? c.Text.substr(settings.size()) : c.Text;
        EXPECT_EQ("", PatchProbe::CheckPatternText(reinterpret_cast<const uint8_t *>(pattern.data()), pattern.size()))
            << c.Name << " (as a pattern text)";
    }

    // Those that carry no version 2 text at all must change nothing.
    const HostInfo host = PatchProbe::ProbeHost();
    gremmel m;
    m.Initialise(&host);
    const std::string old = PatchProbe::TextOf(m);
    // An empty text stays empty, while the others get well-formed patterns behind them: good
    // patterns after a refused version must not be loaded either.
    for (const std::string refused : {"", "1 ", "1  0.25 0 0 1 2 0 2 0 0 64 64\n", "0 "})
        EXPECT_EQ(old, Load(m, refused.empty() ? refused : refused + patterns)) << refused;
}

TEST(BadPatchTexts, OneMebibyteOfRandomBytes) {
    constexpr size_t Size = 1 << 20;
    std::mt19937 r(2024);
    // These 18 characters can occur in numbers, separators and pattern strings, so text made of
    // them can get further into the readers than raw bytes.
    const std::string parseable = "0123456789 \n.+-!Oo";
    std::string noise(Size, '\0'), friendly(Size, '\0');
    for (char &c : noise) c = char(r() & 0xff);
    for (char &c : friendly) c = parseable[r() % parseable.size()];
    // A valid start, so the pattern readers meet the noise.
    const std::string headed = "2  0.5 0 0 0 0 0 2 0 0 64 64\n1 " + friendly.substr(0, Size - 32);
    for (const std::string *t : std::vector<const std::string *>{&noise, &friendly, &headed}) {
        EXPECT_EQ("", PatchProbe::CheckModuleText(*t)) << "text starting " << t->substr(0, 40);
        EXPECT_EQ("", PatchProbe::CheckPatternText(reinterpret_cast<const uint8_t *>(t->data()), t->size()))
            << "pattern text starting " << t->substr(0, 40);
    }
}
