// The text form of a pattern and the rule log.
#include "lsys/LSys.h"
#include "support/FileText.h"
#include "support/LSysRules.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the exact text StreamOut writes, that StreamIn rebuilds the same pattern from it, and the
// log blocks SaveRules puts in log.txt in the working directory. Text and RulesOf turn a pattern
// into plain values to compare; RulesOf counts by NumRules, so both rule arrays must hold at least
// that many entries. Round trips go through Trickle, which controls how many bytes the reader gets
// at a time. Reading tests start from filled patterns where leftovers would matter. The log test
// forks and changes the working directory, which it sets back before it ends.
Rules RulesOf(const LSys &l) {
    Rules r;
    for (int i = 0; i < l.NumRules; ++i) r.emplace_back(l.RuleHeads[i], l.RuleBodies[i]);
    return r;
}

std::string Repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Works on a copy, so const patterns can be passed and the caller's pattern stays as it was.
std::string Text(LSys l) {
    std::ostringstream out;
    l.StreamOut(out);
    return out.str();
}

// Hands its text out in pieces of Chunk characters, or with no get area at all for
// Chunk 0, so reading cannot lean on the whole text sitting in one buffer.
class Trickle : public std::streambuf {
public:
    Trickle(std::string data, std::size_t chunk) : Data(std::move(data)), Chunk(chunk) {}

protected:
    // Pos moves on when a piece is handed out, not when it is read. Ten bytes in chunks of 7 come
    // as 7, then 3, then end of file.
    int_type underflow() override {
        if (Pos >= Data.size()) return traits_type::eof();
        // Only a peek: Pos stays, so asking again gives the same byte. to_int_type keeps the byte
        // 0xff apart from end of file.
        if (Chunk == 0) return traits_type::to_int_type(Data[Pos]);
        const std::size_t n = std::min(Chunk, Data.size() - Pos);
        setg(&Data[Pos], &Data[Pos], &Data[Pos] + n);
        Pos += n;
        return traits_type::to_int_type(*gptr());
    }
    // The base version takes the byte from the get area, which Chunk 0 never sets up, so that case
    // must move Pos itself.
    int_type uflow() override {
        if (Chunk != 0) return std::streambuf::uflow();
        if (Pos >= Data.size()) return traits_type::eof();
        return traits_type::to_int_type(Data[Pos++]);
    }

private:
    // The get area points straight into this string, so it must not change while a stream reads
    // from it.
    std::string Data;
    std::size_t Chunk;
    std::size_t Pos = 0;
};

// In the first case "1 3 +0.2" is the leading 1, the length 3, the string "+0." and at once the
// count 2. Each rule then has a line with head, body length and body, and an empty line closes the
// pattern. Only the length parts string from count: "1 2 0112" is the string "01" and 12 rules.
TEST(LSysStreamOut, Layout) {
    const struct {
        const char *what;
        Rules rules;
        std::string current, text;
    } cases[] = {
        {"two rules", {{'0', "1.+"}, {'1', "O-o!"}}, "+0.", "1 3 +0.2\n0 3 1.+\n1 4 O-o!\n\n"},
        {"digits run into the count", Rules(12, {'0', "."}), "01", "1 2 0112\n" + Repeat("0 1 .\n", 12) + "\n"},
        {"empty string and empty body", {{'5', ""}}, "", "1 0 1\n5 0 \n\n"},
        {"no rules", {}, "0", "1 1 00\n\n"},
        {"bytes pass as they are",
         {{'\xe9', std::string("\0 \xff", 3)}},
         "\t \x80",
         std::string("1 3 \t \x80"
                     "1\n\xe9 3 ") +
             '\0' + " \xff\n\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(Text(Make(c.rules, c.current)), c.text) << c.what;
}

TEST(LSysStreamIn, ReadsBackWhatWasWritten) {
    // The fixed seed makes a failing pattern come back on the next run.
    std::mt19937 gen(99);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    // Heads are read past blanks and line ends, so only other bytes can head a rule here.
    auto head = [&]() {
        char c;
        do c = static_cast<char>(pick(256));
        while (std::isspace(static_cast<unsigned char>(c)));
        return c;
    };
    auto text = [&](std::size_t len) {
        std::string s;
        for (std::size_t i = 0; i < len; ++i) {
            char c = static_cast<char>(pick(256));
            // A newline ends a string or body early when read, so a text holding one could not
            // come back whole.
            s += c == '\n' ? ' ' : c;
        }
        return s;
    };
    // The corner cases: no rules at all, two rules with one head, a NUL head, and strings that
    // begin with a blank, where the reader may skip just the one separator after the length.
    std::vector<LSys> patterns = {Make({}, ""), Make({{'0', ""}, {'0', "0"}}, "0"),
                                  Make({{'\0', " "}, {'1', text(5000)}}, " " + text(100000))};
    for (int i = 0; i < 20; ++i) {
        LSys l;
        for (int r = pick(12); r > 0; --r) l.AddRule(head(), text(static_cast<std::size_t>(pick(40))));
        l.CurrentString = text(static_cast<std::size_t>(pick(6000)));
        patterns.push_back(l);
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const std::string written = Text(patterns[i]);
        // The first size is larger than any text here, so everything comes in one piece; 7 splits
        // numbers and strings across refills; 0 gives the reader no buffer.
        for (const std::size_t chunk : {std::size_t(1) << 20, std::size_t(7), std::size_t(0)}) {
            Trickle buf(written, chunk);
            std::istream in(&buf);
            LSys back = Make({{'9', "old"}}, "old");
            back.StreamIn(in);
            // fail() ignores eofbit, so reaching the end of the text is allowed.
            EXPECT_FALSE(in.fail()) << i << " chunk " << chunk;
            EXPECT_EQ(back.CurrentString, patterns[i].CurrentString) << i << " chunk " << chunk;
            EXPECT_EQ(RulesOf(back), RulesOf(patterns[i])) << i << " chunk " << chunk;
        }
    }
}

// StreamIn must stop right after its own pattern. If it took too much or too little, the second
// pattern or the 42 behind it would read wrong. The empty pattern goes into a filled one, which
// has to lose its old rule and string.
TEST(LSysStreamIn, PatternsFollowEachOtherInOneStream) {
    LSys a = Make({{'0', "0+"}}, "01");
    LSys b = Make({}, "");
    std::stringstream s;
    a.StreamOut(s);
    b.StreamOut(s);
    s << 42;
    LSys ra, rb = Make({{'1', "x"}}, "x");
    ra.StreamIn(s);
    rb.StreamIn(s);
    int tail = 0;
    s >> tail;
    EXPECT_EQ(RulesOf(ra), RulesOf(a));
    EXPECT_EQ(ra.CurrentString, "01");
    EXPECT_EQ(rb.NumRules, 0);
    EXPECT_EQ(rb.CurrentString, "");
    EXPECT_EQ(tail, 42);
}

struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The byte value 1 means groups of one digit, so 1234 would print as 1,2,3,4.
    std::string do_grouping() const override { return "\1"; }
};

TEST(LSysStreamText, IgnoresAndRestoresTheCallersStreamSettings) {
    // The sizes 1234, 12 and 15 all have several digits, so grouping would show in each, and in
    // hex they would be 4d2, c and f.
    const LSys l = Make(Rules(12, {'0', std::string(15, '.')}), std::string(1234, '+'));
    const std::string plain = Text(l);
    // The locale owns the facet and deletes it with its last copy.
    const std::locale grouped(std::locale::classic(), new Grouping);

    std::ostringstream out;
    out.imbue(grouped);
    out << std::hex << std::showpos << std::setfill('*');
    out.width(9);
    LSys(l).StreamOut(out);
    EXPECT_EQ(out.str(), plain);
    EXPECT_EQ(out.flags(), std::ios_base::skipws | std::ios_base::hex | std::ios_base::showpos);
    // A formatted insertion sets the width back to 0, so the 9 survives only if StreamOut puts it
    // back.
    EXPECT_EQ(out.width(), 9);
    EXPECT_EQ(out.fill(), '*');
    EXPECT_TRUE(std::has_facet<Grouping>(out.getloc()));

    std::istringstream in(plain);
    in.imbue(grouped);
    in >> std::hex >> std::noskipws;
    LSys back;
    back.StreamIn(in);
    EXPECT_EQ(back.CurrentString, l.CurrentString);
    EXPECT_EQ(RulesOf(back), RulesOf(l));
    // With noskipws set, the line ends before rule heads must still be passed over, and hex would
    // read the count 12 as 18. Afterwards hex alone is set, just as the caller left it.
    EXPECT_EQ(in.flags(), std::ios_base::hex);
    EXPECT_TRUE(std::has_facet<Grouping>(in.getloc()));
}

// Whatever the text, the pattern ends up with what was read and with its rule arrays
// and count in agreement; a text that breaks off leaves failbit set.
TEST(LSysStreamIn, BadTexts) {
    // The count follows the string without a gap: in "1 1 099999999999" the length 1 takes the "0"
    // and leaves 99999999999, which no int holds. In "1 1 0-3" the count is -3, which means no
    // rules and is not an error.
    const struct {
        const char *what;
        std::string text;
        std::string current;
        Rules rules;
        bool fails;
    } cases[] = {
        {"empty text", "", "", {}, true},
        {"no number", "x 1 0", "", {}, true},
        {"ends after the format", "1", "", {}, true},
        {"ends after the length", "1 5", "", {}, true},
        {"string cut short", "1 5 ab", "ab", {}, true},
        {"huge length, little data", "1 1000000000000 abc", "abc", {}, true},
        {"newline ends the string early", "1 5 ab\n1\n0 1 x\n\n", "ab", {{'0', "x"}}, false},
        {"negative length takes nothing", "1 -4 1\n0 1 x\n\n", "", {{'0', "x"}}, false},
        {"missing count", "1 1 0", "0", {}, true},
        {"count too large for an int", "1 1 099999999999\n0 1 x\n", "0", {}, true},
        {"negative count is none", "1 1 0-3\n0 1 x\n", "0", {}, false},
        {"huge count, one rule", "1 1 02000000000\n0 2 ab\n\n", "0", {{'0', "ab"}}, true},
        {"head without length", "1 1 01\n0", "0", {}, true},
        {"length not a number", "1 1 01\n0 x ab\n", "0", {}, true},
        {"body cut short", "1 1 01\n0 5 ab", "0", {{'0', "ab"}}, true},
        {"newline ends a body early", "1 1 02\n0 5 ab\n1 1 c\n", "0", {{'0', "ab"}, {'1', "c"}}, false},
        {"huge body length, little data", "1 1 01\n0 1000000000000 xy", "0", {{'0', "xy"}}, true},
    };
    for (const auto &c : cases) {
        std::istringstream in(c.text);
        LSys l = Make({{'7', "old"}, {'8', "old"}}, "old");
        l.StreamIn(in);
        EXPECT_EQ(l.CurrentString, c.current) << c.what;
        EXPECT_EQ(RulesOf(l), c.rules) << c.what;
        // NumRules must count the rules really read, not the number in the text: a count of
        // 2000000000 followed by one rule gives 1.
        EXPECT_EQ(l.NumRules, static_cast<int>(l.RuleHeads.size())) << c.what;
        EXPECT_EQ(l.RuleHeads.size(), l.RuleBodies.size()) << c.what;
        EXPECT_EQ(in.fail(), c.fails) << c.what;
    }
}

// The log is opened once per process, so everything about its first call sits in this
// one test: a child process makes the first call of its own in a fresh directory (to
// see the new file's permissions), then this process empties an existing log.
TEST(LSysSaveRules, FirstCallCreatesOrEmptiesTheLogAndEachCallAppendsABlock) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char fresh[] = "/tmp/lsys-log-XXXXXX";
    ASSERT_NE(mkdtemp(fresh), nullptr);
    // Fork before this process first calls SaveRules, or the child would inherit a log that is
    // already open.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With no mask, the file shows the very mode it was created with.
        umask(0);
        if (chdir(fresh) != 0) _exit(1);
        LSys().SaveRules("");
        // _exit skips the exit handlers and flushes no stream buffers, so the parent's test state
        // is not run down twice, and the block must already have been written by SaveRules itself.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    const std::string freshLog = std::string(fresh) + "/log.txt";
    struct stat st {};
    ASSERT_EQ(stat(freshLog.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(FileText(freshLog), "LSys rules output\n\nCurrentString : \n\n\nend\n");
    // rmdir removes only an empty directory, so the log goes first.
    std::remove(freshLog.c_str());
    rmdir(fresh);

    char dir[] = "/tmp/lsys-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // getcwd allocates the buffer here, hence the free below. Later tests need the old directory
    // back.
    char *old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir), 0);
    { std::ofstream("log.txt") << "from an earlier run\n"; }

    LSys a = Make({{'0', "1.+"}, {'1', "O-o!"}}, "+0.");
    a.SaveRules("ignored.txt");
    a.SaveRules("");
    const std::string block = "LSys rules output\n\nCurrentString : +0.\n\n"
                              "Rule 0 Replace : 0 With : 1.+\nRule 1 Replace : 1 With : O-o!\n\nend\n";
    // Two blocks and nothing else: the earlier text is gone, the second call appended, and the
    // file name passed in played no part.
    EXPECT_EQ(FileText("log.txt"), block + block);
    EXPECT_NE(access("ignored.txt", F_OK), 0);

    EXPECT_EQ(chdir(old), 0);
    free(old);
    std::remove((std::string(dir) + "/log.txt").c_str());
    rmdir(dir);
}

}  // namespace
