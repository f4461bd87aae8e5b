// gremmel-shape: shapes a module's patterns from a script, without a window; playing,
// printing and saving go through the host layer.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>

#include "host/HostError.h"
#include "host/PatchFile.h"
#include "host/Rack.h"
#include "module/gremmelEngine.h"
#include "module/gremmelID.h"
#include "tools/CommandLine.h"
#include "tools/Playback.h"
#include "tools/ShapeScript.h"

namespace {

const char *Usage = "usage: gremmel-shape [OPTIONS] STEP [, STEP ...]\n"
                    "       gremmel-shape [OPTIONS] -f FILE        (the steps from FILE; - reads standard input)\n"
                    "\n"
                    "Runs a script of steps on a gremmel module, for example:\n"
                    "  gremmel-shape seed 7, clear, push 4, breed, select 2, speed 0.8, mutation 0.1, \\\n"
                    "                notecut on, play 30 s, save out.patch\n"
                    "  gremmel-shape load out.patch, patterns, play 10 s --trigger 0.5 --midi out.mid\n"
                    "  gremmel-shape play --seconds 8\n"
                    "\n"
                    "Options:\n"
                    "  -f FILE           read the steps from FILE\n"
                    "  -k, --keep-going  after a failed step, report it and run the rest (exit status 1);\n"
                    "                    a step that runs out of memory leaves the module as it was and\n"
                    "                    the rest always runs\n"
                    "  --rate HZ         sample rate given to the module (default 44100)\n"
                    "  --block N         block size in samples (default 256)\n"
                    "  --seed N          the same as a first step \"seed N\"\n"
                    "  -h, --help        this text\n"
                    "\n";

// Printed last in the help, after the step list and the play options.
const char *Closing = "\n"
                      "The whole script is checked before its first step runs. Exit status: 0 when all\n"
                      "went well, 1 when a step failed, 2 for a bad command line or script. Errors are one\n"
                      "line on standard error.\n";

// Runs the steps on the modules of one rack. The pattern commands are not part of the
// plug-in interface, so this tool links the module's engine and makes its modules itself
// rather than through the library a host loads; Engine() is the one place that reaches
// past TavrinPlugin.
class Shaper {
public:
    // Starts with an empty rack; the first step that calls Module() fills it. The factory refuses
    // other module types, since the pattern steps work only on a gremmelEngine.
    Shaper(const HostOptions &o)
        : R(o.Block, o.Rate,
            [](int Type) -> TavrinPlugin * {
                if (Type != GremmelID)
                    throw HostError("module type " + std::to_string(Type) + " is not gremmel (" +
                                    std::to_string(GremmelID) + ")");
                return new gremmelEngine();
            }),
          Selected(0) {}

    // The cast is checked at run time, so a plug-in of another class gives a HostError instead of
    // being used as an engine.
    static gremmelEngine &Engine(TavrinPlugin &p) {
        gremmelEngine *g = dynamic_cast<gremmelEngine *>(&p);
        if (!g) throw HostError("the module is not gremmel");
        return *g;
    }

    // The module the steps act on; a fresh one is made when there is none yet.
    gremmelEngine &Module() {
        // Only an empty rack gets a new module. With Selected at 2 and an empty rack, one module
        // is added and the check below still throws, as index 2 needs three modules.
        if (R.Size() == 0) R.Add(GremmelID);
        if (Selected >= R.Size()) throw HostError("the patch has no module " + std::to_string(Selected));
        return Engine(R.Plugin(Selected));
    }

    // Static, with the plug-in as its argument, so that Run can hand it to Playback::Play as the
    // pattern reader. The strings are in pattern order, 0 to 3.
    static std::array<std::string, 4> Strings(TavrinPlugin &p) {
        gremmelEngine &g = Engine(p);
        return {g.Patterns[0].CurrentString, g.Patterns[1].CurrentString, g.Patterns[2].CurrentString,
                g.Patterns[3].CurrentString};
    }

    // Carries out one step. Errors are thrown to main, which decides whether the script goes on;
    // what earlier steps did to the rack stays.
    void Run(const ShapeScript::Step &s) {
        using K = ShapeScript::Kind;
        switch (s.What) {
        case K::Seed:
            // Touches no module, so a seed at the start of a script takes effect before Module()
            // makes the first one.
            std::srand(static_cast<unsigned>(s.Count));
            break;
        case K::New:
            // Selected must be back at 0 before Module() is called: the rack then holds a single
            // new module, and an older, higher index would be refused.
            R.Clear();
            Selected = 0;
            Module();
            break;
        case K::Load:
            PatchFile::Load(R, s.File);
            // Reached only when the load succeeded, since a failure throws past it.
            Selected = 0;
            break;
        case K::Module:
            Selected = static_cast<int>(s.Count);
            // Called for its range check, so that a wrong number fails at this step and not at a
            // later one.
            Module();
            break;
        case K::Clear:
            Module().Clear();
            break;
        case K::Push:
            for (long long i = 0; i < s.Count; i++) Module().Push();
            break;
        case K::Breed:
            Module().Breed();
            break;
        case K::Undo:
            // i counts the undos that worked. "undo 5" with three available throws at i = 3 and
            // reports "3 undone, then there was nothing more to undo"; those three stay undone.
            for (long long i = 0; i < s.Count; i++)
                if (!Module().Undo()) throw HostError(Short("undo", "undone", i));
            break;
        case K::Redo:
            // Works as undo does: the steps redone before the failure stay redone.
            for (long long i = 0; i < s.Count; i++)
                if (!Module().Redo()) throw HostError(Short("redo", "redone", i));
            break;
        case K::Select:
            Module().SetCurrent(static_cast<int>(s.Count));
            break;
        case K::Speed:
            // A higher speed gives a shorter step. "speed 0.8" passes 0.2, the same setting as
            // "step 0.1" below, which passes twice its value.
            Module().SetStepTime(static_cast<float>(1.0 - s.Value));
            break;
        case K::Step:
            Module().SetStepTime(static_cast<float>(2.0 * s.Value));
            break;
        case K::Mutation:
            Module().SetMutation(static_cast<float>(s.Value));
            break;
        case K::NoteCut:
            Module().SetNoteCut(s.On);
            break;
        case K::Patterns: {
            gremmelEngine &g = Module();
            // The asterisk marks the pattern that is current in the engine.
            for (int i = 0; i < 4; i++)
                std::cout << "pattern " << i << (i == g.Current ? "*" : "") << ": " << g.Patterns[i].CurrentString
                          << "\n";
            break;
        }
        case K::Show: {
            gremmelEngine &g = Module();
            std::cout << "module " << Selected << ": pattern " << g.Current << ", step " << g.StepTime
                      << " s, mutation " << g.Mutation << "%, notecut " << (g.NoteCut ? "on" : "off")
                      << ", generations " << g.Generations << "\n";
            break;
        }
        case K::Play:
            // The result is not needed: the call makes a module if the rack is empty and checks
            // Selected. Playback then gets the whole rack, not just the selected module.
            Module();
            Playback::Play(R, s.Play, std::cout, Strings);
            break;
        case K::Save:
            // Makes sure there is a module to save, so "save" as the only step writes a fresh one.
            Module();
            PatchFile::Save(R, s.File);
            break;
        }
        // Each finished step's output goes out at once, ahead of anything a later step reports on
        // standard error.
        std::cout.flush();
    }

    Rack R;
    int Selected;

private:
    // The message for an undo or redo that ran out of steps after Count of them.
    static std::string Short(const std::string &What, const std::string &Done, long long Count) {
        if (Count == 0) return "there is nothing to " + What;
        return std::to_string(Count) + " " + Done + ", then there was nothing more to " + What;
    }
};

}  // namespace

// Reads the options, gathers the script as one text, parses all of it and only then runs the steps
// in order on a single Shaper.
int main(int argc, char **argv) {
    HostOptions Host;
    bool KeepGoing = false;
    std::string ScriptFile;
    std::string Script;
    std::vector<ShapeScript::Step> Steps;
    try {
        CommandLine c(argc, argv, 1);
        while (!c.Empty()) {
            // Only peeked at, because the first word that is not an option belongs to the script
            // and must still be there for the joining loop. Options after it, such as --trigger in
            // "play 10 s --trigger 0.5", are left to the script parser.
            const std::string w = c.Peek();
            if (w == "-h" || w == "--help" || w == "help") {
                std::cout << Usage << ShapeScript::Help() << "\n" << CommandLine::PlayHelp() << Closing;
                return 0;
            }
            if (c.TakeHostOption(Host, false)) continue;
            if (w == "-k" || w == "--keep-going") {
                c.Take();
                KeepGoing = true;
            } else if (w == "-f") {
                c.Take();
                ScriptFile = c.Value(w);
            } else {
                break;
            }
        }
        while (!c.Empty()) Script += c.Take() + " ";
        if (!ScriptFile.empty()) {
            // Each word from the command line adds at least a space to Script, so a non-empty
            // Script means that steps were given there too.
            if (!Script.empty()) throw HostError("give the steps either with -f or on the command line");
            if (ScriptFile == "-") {
                // Standard input is read to its end before parsing, so no step runs while it is
                // still open.
                Script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            } else {
                std::ifstream f(ScriptFile, std::ios::binary);
                if (!f) throw HostError("cannot open script " + ScriptFile);
                Script.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            }
        }
        // Put in front as text, the seed passes through the same parser and runs before any module
        // is made. It also counts as step 1 in error messages.
        if (Host.Seeded) Script = "seed " + std::to_string(Host.Seed) + "\n" + Script;
        Steps = ShapeScript::Parse(Script);
        if (Steps.empty()) {
            std::fputs(Usage, stderr);
            return 2;
        }
    } catch (const HostError &e) {
        std::fprintf(stderr, "gremmel-shape: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "gremmel-shape: out of memory while reading the script\n");
        return 2;
    }

    int Status = 0;
    // One Shaper serves the whole loop, so the rack and the selected module carry over from step
    // to step.
    Shaper Shape(Host);
    for (std::size_t i = 0; i < Steps.size(); i++) {
        std::string Failure;
        // A command that runs out of memory leaves the module as it was, so the script
        // goes on from there; other failures stop it unless told to go on.
        bool GoOn = KeepGoing;
        try {
            Shape.Run(Steps[i]);
        } catch (const HostError &e) {
            Failure = e.what();
        } catch (const std::bad_alloc &) {
            Failure = "out of memory";
            GoOn = true;
        }
        if (Failure.empty()) continue;
        // Sends out what the failed step had already printed, so that it comes before the error
        // line.
        std::cout.flush();
        std::fprintf(stderr, "gremmel-shape: step %zu (%s): %s\n", i + 1, Steps[i].Text.c_str(), Failure.c_str());
        Status = 1;
        if (!GoOn) break;
    }
    std::cout.flush();
    // A script without failures still returns 1 if standard output could not be written.
    return Status == 0 && !std::cout ? 1 : Status;
}
