// The module's patch text: the exact bytes written, reading them back, and what a
// damaged text or a foreign stream format does to a module.
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/gremmel.h"
#include "support/ModuleRig.h"

namespace {

// Works on a copy, so a pattern of a const module can be passed and the caller's stays untouched.
std::string TextOf(LSys p) {
    std::ostringstream s;
    p.StreamOut(s);
    return s.str();
}

std::string TextOf(gremmel &m) {
    std::ostringstream s;
    m.StreamOut(s);
    return s.str();
}

// Every member a patch can change, floats to the last bit.
std::string Snapshot(const gremmel &m) {
    // Hexadecimal floats are exact, where six decimal digits would hide small differences.
    // Triggered and SamplePeriod are included although the patch text does not carry them, so a
    // load that disturbs them is noticed too.
    std::ostringstream s;
    s << std::hexfloat << m.StepTime << ' ' << m.Clock << ' ' << m.Position << ' ' << m.NoteCut << ' ' << m.Current
      << ' ' << m.Generations << ' ' << m.Mutation << ' ' << m.OutFrequency << ' ' << m.OutTrigger << ' '
      << m.NotePointer << ' ' << m.InNote << ' ' << m.Triggered << ' ' << m.SamplePeriod << '\n';
    for (const LSys &p : m.Patterns) s << TextOf(p);
    return s.str();
}

// A module unlike a fresh one, with settings that six significant digits carry exactly.
void MakeDistinct(gremmel &m) {
    m.Clear();
    m.Push();
    m.Current = 1;
    m.Mutation = 40;
    m.Breed();
    m.Push();
    // Assigned after the commands, so nothing Clear, Push or Breed does can overwrite these
    // values.
    m.StepTime = 0.125f;
    m.Clock = 0.0625f;
    m.Position = 17;
    m.NoteCut = true;
    m.Current = 3;
    m.Mutation = 7;
    m.OutFrequency = 523.25f;
    m.OutTrigger = 1.0f;
    m.NotePointer = -12;
    m.InNote = 101;
}

// The settings line of a patch with the given eleven fields.
std::string Line(const std::vector<std::string> &Fields) {
    // With the space put before each field, the version is followed by two spaces, as in "2  0.25
    // 0.1", just as the module writes it.
    std::string s = "2 ";
    for (const std::string &f : Fields) s += " " + f;
    return s + "\n";
}

// In order: StepTime, Clock, Position, NoteCut, Current, Generations, Mutation, OutFrequency,
// OutTrigger, NotePointer, InNote. Tests replace entries by index, so 3 is NoteCut and 4 is
// Current.
const std::vector<std::string> GoodFields = {"0.25", "0.1", "3", "1", "2", "5", "9", "261.626", "1", "70", "71"};

// A full text with these fields and the patterns of a module of its own.
std::string TextWith(const std::vector<std::string> &Fields) {
    // The patterns come from a working module, so if such a text is refused, the fields are the
    // reason.
    gremmel Source;
    Source.Clear();
    std::string Text = Line(Fields);
    for (LSys &p : Source.Patterns) Text += TextOf(p);
    return Text;
}

}  // namespace

TEST(Patch, NewModuleWritesItsDefaults) {
    gremmel m;
    const std::string Text = TextOf(m);
    std::string Expected = "2  0.5 0 0 0 0 0 2 0 0 64 64\n";
    for (const LSys &p : m.Patterns) {
        const std::string Pattern = TextOf(p);
        // The rule count follows the 0 without a space: three rules would give "1 1 03". Only this
        // first line is checked independently, as the rest of the pattern is copied into Expected.
        EXPECT_EQ(Pattern.substr(0, Pattern.find('\n')), "1 1 0" + std::to_string(p.NumRules));
        Expected += Pattern;
    }
    EXPECT_EQ(Text, Expected);
}

TEST(Patch, FieldsAreWrittenPlainWithSixSignificantDigits) {
    gremmel m;
    m.StepTime = 0.0000251f;
    m.Clock = 0.00123456789f;
    m.Position = -3;
    m.NoteCut = true;
    m.Current = 3;
    m.Generations = 12;
    m.Mutation = 100;
    m.OutFrequency = 12543.85f;
    m.OutTrigger = 1.0f;
    m.NotePointer = -7;
    m.InNote = 127;
    const std::string Text = TextOf(m);
    // 0.0000251 is small enough to switch to exponent form. The float nearest 12543.85 is about
    // 12543.8496, so six digits give 12543.8 and not 12543.9.
    EXPECT_EQ(Text.substr(0, Text.find('\n') + 1), "2  2.51e-05 0.00123457 -3 1 3 12 100 12543.8 1 -7 127\n");

    // Below version 2 just the number and a space are written, matching a reader that stops after
    // such a version.
    m.Version = 1;
    EXPECT_EQ(TextOf(m), "1 ");
}

TEST(Patch, ReadsBackIntoAFreshModule) {
    ModuleRig Source;
    MakeDistinct(Source.Module);
    // Needs more than six digits, so the text carries it as 0.123457 and the copy can only come
    // near.
    Source.Module.Clock = 0.123456789f;
    ModuleRig Other;
    MakeDistinct(Other.Module);
    Other.Module.Current = 0;

    // Two modules in one stream each read exactly their own text.
    std::stringstream s;
    Source.Module.StreamOut(s);
    Other.Module.StreamOut(s);

    ModuleRig Copy, Second;
    Copy.Module.Triggered = true;
    Copy.Module.StreamIn(s);
    Second.Module.StreamIn(s);
    EXPECT_FALSE(s.fail());

    EXPECT_NEAR(Copy.Module.Clock, 0.123457f, 1e-7f);
    EXPECT_TRUE(Copy.Module.Triggered) << "the latch is not in the text";
    // The rounded clock and the latch are set equal by hand, which lets the snapshots compare all
    // the rest bit for bit.
    Copy.Module.Clock = Source.Module.Clock;
    Copy.Module.Triggered = false;
    EXPECT_EQ(Snapshot(Copy.Module), Snapshot(Source.Module));
    EXPECT_EQ(Snapshot(Second.Module), Snapshot(Other.Module));
    EXPECT_EQ(TextOf(Second.Module), TextOf(Other.Module));
}

TEST(Patch, VersionOneOrLessReadsNothingMore) {
    struct Case {
        const char *Text;
        const char *Next;
    } Cases[] = {{"1 0.9 garbage", "0.9"}, {"0 x", "x"}, {"-4 5 x", "5"}};
    for (const Case &c : Cases) {
        gremmel m;
        MakeDistinct(m);
        const std::string Before = Snapshot(m);
        std::istringstream s(c.Text);
        m.StreamIn(s);
        EXPECT_EQ(Snapshot(m), Before) << c.Text;
        std::string Next;
        s >> Next;
        // Only the version may be consumed: after "1 0.9 garbage" the next word must still be
        // "0.9".
        EXPECT_EQ(Next, c.Next);
        // The version read from the text is not taken over by the module.
        EXPECT_EQ(m.Version, 2);
    }
}

TEST(Patch, TruncatedTextIsAppliedWholeOrNotAtAll) {
    gremmel Source;
    MakeDistinct(Source);
    const std::string Text = TextOf(Source);
    // The reference is itself loaded from the text, so it has the same six-digit rounding as a
    // successful load below.
    const std::string Loaded = [&] {
        ModuleRig r;
        std::istringstream s(Text);
        r.Module.StreamIn(s);
        return Snapshot(r.Module);
    }();

    int Refused = 0, Applied = 0;
    // Tries each proper prefix, from the empty text to the one lacking just its last character.
    for (std::size_t n = 0; n < Text.size(); ++n) {
        ModuleRig r;
        const std::string Before = Snapshot(r.Module);
        std::istringstream s(Text.substr(0, n));
        r.Module.StreamIn(s);
        const std::string After = Snapshot(r.Module);
        ASSERT_TRUE(After == Before || After == Loaded) << "half loaded from a text cut at " << n;
        (After == Before ? Refused : Applied)++;
        // Whichever way the load went, the module must still play a block.
        r.Run();
    }
    // Both outcomes have to occur, or the either-or check above could pass through one side alone.
    EXPECT_GT(Refused, 0);
    EXPECT_GT(Applied, 0) << "cutting only the closing empty line loses nothing";
}

TEST(Patch, DamagedOrOutOfRangeTextChangesNothing) {
    struct Case {
        int Field;
        const char *Value;
    } Cases[] = {
        {3, "2"},             // NoteCut is written 0 or 1
        {2, "x"},             // not a number
        {0, "-"},  {4, "4"},  // no fifth pattern
        {4, "-1"}, {4, "99999999999"},
    };
    for (const Case &c : Cases) {
        std::vector<std::string> Fields = GoodFields;
        Fields[c.Field] = c.Value;
        std::istringstream s(TextWith(Fields) + "after");
        ModuleRig r(16);
        // Gives the module values unlike GoodFields, so a partly applied text would show in the
        // snapshot. "99999999999" does not fit a 32-bit int, so it fails while being read, whereas
        // "4" and "-1" are readable numbers outside 0 to 3.
        MakeDistinct(r.Module);
        const std::string Before = Snapshot(r.Module);
        r.Module.StreamIn(s);
        EXPECT_EQ(Snapshot(r.Module), Before) << c.Field << " = " << c.Value;
        r.Run();  // still playable
    }

    // A refused selection leaves the stream after the module's text, like a good one.
    for (const char *Current : {"4", "2"}) {
        std::vector<std::string> Fields = GoodFields;
        Fields[4] = Current;
        std::istringstream s(TextWith(Fields) + "after");
        gremmel m;
        m.StreamIn(s);
        std::string Next;
        s >> Next;
        EXPECT_EQ(Next, "after") << Current;
    }
}

TEST(Patch, GoodFieldsAreStoredAsRead) {
    std::istringstream s(TextWith(GoodFields));
    gremmel m;
    m.StreamIn(s);
    EXPECT_EQ(m.StepTime, 0.25f);
    // Exact equality is meant: reading "0.1" must round to the same float as the literal.
    EXPECT_EQ(m.Clock, 0.1f);
    EXPECT_EQ(m.Position, 3);
    EXPECT_TRUE(m.NoteCut);
    EXPECT_EQ(m.Current, 2);
    EXPECT_EQ(m.Generations, 5);
    EXPECT_EQ(m.Mutation, 9);
    EXPECT_EQ(m.OutFrequency, 261.626f);
    EXPECT_EQ(m.OutTrigger, 1.0f);
    EXPECT_EQ(m.NotePointer, 70);
    EXPECT_EQ(m.InNote, 71);
}

namespace {

// Comma decimals and dot thousands, grouped by three: the kind of locale a host may run in.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: 1234567 would come out as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
    std::string do_truename() const override { return "yes"; }
    std::string do_falsename() const override { return "no"; }
};

}  // namespace

TEST(Patch, TextIgnoresTheHostsLocaleAndStreamFormat) {
    gremmel m;
    MakeDistinct(m);
    // This and the clock are chosen to show a leak of the host's format: the number would be
    // grouped or in hex, and the clock in fixed form with two decimals would shrink to 0,00.
    m.Generations = 1234567;
    m.Clock = 0.0000251f;
    const std::string Plain = TextOf(m);

    // The locale takes ownership of the facet, so it is not deleted here.
    const std::locale Comma(std::locale::classic(), new CommaDecimals);
    // Streams constructed from here on start with the comma locale, so one that StreamOut made for
    // itself would be affected as well. Plain was written before the switch.
    const std::locale Previous = std::locale::global(Comma);

    std::stringstream s;
    s.imbue(Comma);
    s.flags(std::ios::hex | std::ios::showpos | std::ios::fixed | std::ios::boolalpha | std::ios::uppercase |
            std::ios::showpoint | std::ios::left);
    s.precision(2);
    s.fill('*');
    s.width(9);
    const std::ios::fmtflags Flags = s.flags();

    m.StreamOut(s);
    EXPECT_EQ(s.str(), Plain);
    EXPECT_EQ(s.flags(), Flags);
    EXPECT_EQ(s.precision(), 2);
    EXPECT_EQ(s.fill(), '*');
    // Formatted output resets the width to 0, so a remaining 9 means StreamOut left it alone or
    // put it back.
    EXPECT_EQ(s.width(), 9);
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(s.getloc()).decimal_point(), ',');

    gremmel Copy;
    // The stream is still set to hex and commas; read that way, the position 17 would become 23.
    Copy.StreamIn(s);
    EXPECT_FALSE(s.fail());
    EXPECT_EQ(TextOf(Copy), Plain);
    EXPECT_EQ(s.flags(), Flags);
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(s.getloc()).decimal_point(), ',');

    // The global locale outlives the test. The checks above are all EXPECT, because a failing
    // ASSERT would return before this line and leave later tests with comma decimals.
    std::locale::global(Previous);
}
