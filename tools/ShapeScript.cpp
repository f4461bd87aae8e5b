/*
 * Turns a script's text into a list of checked steps, running none of them. Parse first has Split
 * cut the text into steps of words, then passes each to ParseStep, which picks the kind by the
 * first word and reads the rest through a CommandLine. The first fault throws and the whole list
 * is lost, so a caller gets either every step or none.
 */
#include "tools/ShapeScript.h"

#include "host/HostError.h"
#include "tools/CommandLine.h"

namespace {

// Splits the text into steps of words.
std::vector<std::vector<std::string>> Split(const std::string &Text) {
    // One step is open from the start, so EndWord has a place for the first word.
    std::vector<std::vector<std::string>> Steps(1);
    std::string Word;
    bool Comment = false;
    auto EndWord = [&] {
        if (!Word.empty()) Steps.back().push_back(Word);
        Word.clear();
    };
    for (char c : Text) {
        // The line end is let through: it closes the comment and then ends the step below.
        if (Comment && c != '\n') continue;
        Comment = false;
        if (c == '#') {
            // A # ends a word even in its middle: "push#x" reads as push and a comment.
            EndWord();
            Comment = true;
        } else if (c == ',' || c == ';' || c == '\n') {
            EndWord();
            // A new step opens only after one with words, so ",," or blank lines add no empty
            // steps.
            if (!Steps.back().empty()) Steps.emplace_back();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            EndWord();
        } else {
            Word.push_back(c);
        }
    }
    EndWord();
    // A separator at the end leaves an empty step open, dropped here. Text without words gives an
    // empty list.
    if (Steps.back().empty()) Steps.pop_back();
    return Steps;
}

// Words must hold at least the step's name; Split returns no empty step.
ShapeScript::Step ParseStep(const std::vector<std::string> &Words) {
    using K = ShapeScript::Kind;
    ShapeScript::Step s;
    const std::string &Name = Words[0];
    CommandLine Args(std::vector<std::string>(Words.begin() + 1, Words.end()));
    // Take does not check for the end itself, so a needed argument goes through Arg, which does.
    auto Arg = [&](const char *What) {
        if (Args.Empty()) throw HostError(Name + " needs " + What);
        return Args.Take();
    };
    if (Name == "seed") {
        s.What = K::Seed;
        s.Count = CommandLine::Integer(Name, Arg("a number"), 0, 4294967295LL);
    } else if (Name == "new") {
        s.What = K::New;
    } else if (Name == "load" || Name == "save") {
        s.What = Name == "load" ? K::Load : K::Save;
        // The name is a single word: there is no quoting, so it cannot hold a space, comma,
        // semicolon or #.
        s.File = Arg("a file name");
    } else if (Name == "module") {
        s.What = K::Module;
        // Only the range is checked here; no patch is loaded while parsing.
        s.Count = CommandLine::Integer(Name, Arg("a module number"), 0, 1000000);
    } else if (Name == "clear") {
        s.What = K::Clear;
    } else if (Name == "push") {
        s.What = K::Push;
        // Without a number Count keeps its default of 1; 0 is accepted too.
        if (!Args.Empty()) s.Count = CommandLine::Integer(Name, Args.Take(), 0, 1000000);
    } else if (Name == "breed") {
        s.What = K::Breed;
    } else if (Name == "undo" || Name == "redo") {
        s.What = Name == "undo" ? K::Undo : K::Redo;
        if (!Args.Empty()) s.Count = CommandLine::Integer(Name, Args.Take(), 0, 1000000);
    } else if (Name == "select") {
        s.What = K::Select;
        s.Count = CommandLine::Integer(Name, Arg("a pattern number"), 0, 3);
    } else if (Name == "speed") {
        s.What = K::Speed;
        s.Value = CommandLine::Number(Name, Arg("a value from 0 to 1"), 0, 1);
    } else if (Name == "step") {
        s.What = K::Step;
        s.Value = CommandLine::Number(Name, Arg("a time in seconds"), 0, 1e6);
    } else if (Name == "mutation") {
        s.What = K::Mutation;
        std::string v = Arg("a value from 0 to 1, or a percentage");
        // "10%" loses its sign and gives 10 / 100 = 0.1. Without the sign the range is 0 to 1, so
        // 1 means the whole and not one percent.
        if (!v.empty() && v.back() == '%')
            s.Value = CommandLine::Number(Name, v.substr(0, v.size() - 1), 0, 100) / 100;
        else
            s.Value = CommandLine::Number(Name, v, 0, 1);
    } else if (Name == "notecut") {
        s.What = K::NoteCut;
        std::string v = Arg("on or off");
        if (v != "on" && v != "off") throw HostError("notecut takes on or off, not '" + v + "'");
        s.On = v == "on";
    } else if (Name == "patterns") {
        s.What = K::Patterns;
    } else if (Name == "show") {
        s.What = K::Show;
    } else if (Name == "play") {
        s.What = K::Play;
        // A word starting with "--" is left for the option loop, so "play --wav a.wav" keeps the
        // default length.
        if (!Args.Empty() && Args.Peek().compare(0, 2, "--") != 0) {
            std::string t = Args.Take();
            // The s goes only when digits and points alone stand before it: in "30s" the first
            // other character is at 2, the last place, so "30" remains. "1e3s" keeps its s and
            // reaches Number whole.
            if (t.size() > 1 && t.back() == 's' && t.find_first_not_of("0123456789.") == t.size() - 1) t.pop_back();
            s.Play.Seconds = CommandLine::Number("play", t, 0, 1e6);
            // The unit may also be a word of its own, as in "play 30 s".
            if (!Args.Empty() && (Args.Peek() == "s" || Args.Peek() == "sec" || Args.Peek() == "seconds")) Args.Take();
        }
        // Each pass consumes an option with its value or throws, so the loop ends; the refused
        // word is still there for Peek to name.
        while (!Args.Empty())
            if (!Args.TakePlayOption(s.Play)) throw HostError("play has no option '" + Args.Peek() + "'");
    } else {
        throw HostError("there is no step '" + Name + "' (try --help)");
    }
    // Catches leftovers for every kind of step: "push 4 5" takes the 4 and is refused for the 5.
    if (!Args.Empty()) throw HostError(Name + " takes no '" + Args.Peek() + "'");
    return s;
}

}  // namespace

std::vector<ShapeScript::Step> ShapeScript::Parse(const std::string &Text) {
    std::vector<Step> Steps;
    std::vector<std::vector<std::string>> Words = Split(Text);
    for (std::size_t i = 0; i < Words.size(); i++) {
        // The words are joined again by single spaces, so the text in messages can differ from the
        // script in its spacing.
        std::string Written;
        for (const std::string &w : Words[i]) Written += (Written.empty() ? "" : " ") + w;
        try {
            Steps.push_back(ParseStep(Words[i]));
        } catch (const HostError &e) {
            // Steps count from 1 and empty ones do not count: in "new,, push x" the push is step
            // 2.
            throw HostError("step " + std::to_string(i + 1) + " (" + Written + "): " + e.what());
        }
        Steps.back().Text = Written;
    }
    return Steps;
}

// This text repeats the names and ranges that ParseStep checks, so a change to either needs the
// other changed too.
const char *ShapeScript::Help() {
    return "Steps, run in order (separated by commas, semicolons or line ends; # comments):\n"
           "  seed N            seed the random source; before the first module is made it\n"
           "                    also decides that module's first patterns\n"
           "  new               start again from one fresh module\n"
           "  load FILE         load a patch (from gremmel-host or an earlier save)\n"
           "  module N          shape module N of a loaded patch (default 0)\n"
           "  clear             draw four new random patterns, grown once\n"
           "  push [N]          grow all four patterns by one generation (N times)\n"
           "  breed             copy the selected pattern into the other three, mutated\n"
           "  undo [N]          take back the last clear, push or breed (N of them); the\n"
           "                    settings stay as they are\n"
           "  redo [N]          bring back what undo took back (N of them), until the next\n"
           "                    clear, push or breed\n"
           "  select N          select pattern N (0 to 3) to play and to breed from\n"
           "  speed X           X from 0 to 1 as on the window's S slider: a step every\n"
           "                    (1 - X) / 2 seconds\n"
           "  step T            a step every T seconds\n"
           "  mutation X        mutation from 0 to 1 as on the M slider, or a percentage\n"
           "                    such as 10% (whole percents, rounded down)\n"
           "  notecut on|off    whether a note-off also silences the note output\n"
           "  patterns          print the four pattern strings (* marks the selected one)\n"
           "  show              print the module's settings\n"
           "  play [S [s]] [OPTIONS]  play S seconds (default 8) and print the note events;\n"
           "                    takes the play options below, such as --trigger 0.5 --wav a.wav;\n"
           "                    event times run on across the plays of one script\n"
           "  save FILE         save the patch, for gremmel-host play --patch FILE\n"
           "A module is made when the first step needs one.\n";
}
