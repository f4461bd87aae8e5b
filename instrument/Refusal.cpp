/*
 * Turns a reason code into the words shown for it, by using the code as an index into one constant
 * table. Both lookups check the range first and then return a pointer to a string literal, so they
 * allocate nothing and the caller frees nothing.
 */
#include "instrument/Refusal.h"

namespace {

struct Words {
    const char *Text, *Detail;
};

// Rows stand in the order of Refusal::Reason, so a new reason needs its row at the same place:
// ShortOfRule is 12 and finds row 12. The assertion below compares only the counts, not the order.
// Numbers in the texts are typed out, so the 256 draws must follow Redraw::Tries by hand.
const Words Table[] = {
    {"", ""},
    {"Push refused: over 64 Mi symbols",
     "one more step would make a pattern longer than 67108864 symbols; the patterns are as they were"},
    {"Breed refused: over 64 Mi symbols",
     "an offspring grown as many steps as its parent would be longer than 67108864 symbols; the patterns are as "
     "they were"},
    {"Clear refused: over 64 Mi symbols",
     "a new pattern grown one step would be longer than 67108864 symbols; the patterns are as they were"},
    {"Command refused: out of memory", "the patterns are as they were"},
    {"State refused: not a patch text", "the patch property is no string; the plug-in is as it was"},
    {"State refused: damaged patch", "the patch text does not read as one; the plug-in is as it was"},
    {"State refused: patch cut short", "the patch text ends before its last pattern; the plug-in is as it was"},
    {"State refused: unknown version", "the patch text's version is 1 or less; the plug-in is as it was"},
    {"State refused: numbers out of range",
     "the selected pattern, the generations (0 to 1048576), the note (0 to 13000 Hz) or the trigger (0 to 1) "
     "is out of range; the plug-in is as it was"},
    {"State refused: out of memory", "the plug-in is as it was"},
    {"State refused: damaged generator", "the random generator's state is not one the plug-in writes; the plug-in is "
                                         "as it was"},
    {"New pattern short of the rule",
     "a new pattern did not play by the rule in 256 draws; the draw that came closest stands"},
    {"Command refused: too many at once",
     "more commands came in than wait while one runs (16); those past them were not run"},
    {"State refused: over 64 Mi symbols",
     "a pattern of the state is longer than 67108864 symbols; the plug-in is as it was"},
};
// A reason without its words would read as null in the log and the UI.
static_assert(sizeof Table / sizeof Table[0] == Refusal::Reasons, "one row of words per reason");

}  // namespace

// Codes from 1 to Reasons - 1 reach the table; a negative code, None or Reasons itself gives an
// empty string, not null.
const char *Refusal::Text(int Why) { return Why > None && Why < Reasons ? Table[Why].Text : ""; }

const char *Refusal::Detail(int Why) { return Why > None && Why < Reasons ? Table[Why].Detail : ""; }
