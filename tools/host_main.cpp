// gremmel-host: our own stand-in for the synthesizer host. Loads a module library,
// makes instances, wires them, plays them headless and saves and loads patches.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include "framework/TavrinPlugin.h"
#include "host/HostError.h"
#include "host/ModuleLibrary.h"
#include "host/PatchFile.h"
#include "host/Rack.h"
#include "module/gremmelID.h"
#include "tools/CommandLine.h"
#include "tools/ModulePatterns.h"
#include "tools/Playback.h"

namespace {

const char *Usage = "usage: gremmel-host COMMAND [OPTIONS]\n"
                    "\n"
                    "Commands:\n"
                    "  play      play a patch, or fresh instances, headless and print their note events\n"
                    "  info      print what the module library says about itself\n"
                    "  help      this text\n"
                    "\n"
                    "Host options (any command):\n"
                    "  --lib PATH        the module library (default: libgremmel.so next to this program);\n"
                    "                    it must export CreateInstance, GetIcon and GetID, and GetID must be 100\n"
                    "  --rate HZ         sample rate given to the modules (default 44100)\n"
                    "  --block N         block size in samples (default 256)\n"
                    "  --seed N          seed the random source before any module is made, so fresh\n"
                    "                    instances draw the same patterns every run\n"
                    "\n"
                    "What to play:\n"
                    "  --patch FILE      load this patch (as saved with --save or by gremmel-shape)\n"
                    "  --instances N     without --patch: this many fresh instances (default 1)\n"
                    "  --chain           with --instances: each instance's outputs into the next one's inputs\n"
                    "\n";

// Help prints this after the play options, hence the blank line at its start.
const char *Examples = "\n"
                       "Examples:\n"
                       "  gremmel-host play --seconds 8\n"
                       "  gremmel-host play --seed 7 --instances 2 --chain --trigger 0.5 --note 440\n"
                       "  gremmel-host play --seed 7 --seconds 0 --save fresh.patch\n"
                       "  gremmel-host play --patch fresh.patch --seconds 30 --quiet --wav out.wav --midi out.mid\n"
                       "\n"
                       "Exit status: 0 when all went well, 1 when the run failed (library, patch, export,\n"
                       "out of memory), 2 for a bad command line. Errors are one line on standard error.\n";

// The path, type and icon come from Lib itself, but the name, window size and ports are read from
// an instance's Info, so one module is added to the rack just to ask it.
void PrintInfo(ModuleLibrary &Lib, Rack &R) {
    const char *const *Icon = Lib.GetIcon();
    // Both a null icon table and a table whose first entry is null print as "(none)"; streaming a
    // null char pointer is not allowed.
    std::cout << "library " << Lib.Path << "\n"
              << "type " << Lib.ID << "\n"
              << "icon " << (Icon && Icon[0] ? Icon[0] : "(none)") << "\n";
    int m = R.Add(Lib.ID);
    const PluginInfo &Info = R.Plugin(m).Info;
    std::cout << "name " << Info.Name << "\n"
              << "window " << Info.Width << "x" << Info.Height << "\n";
    // Inputs and outputs share PortTips, inputs first. With 2 inputs and 1 output, i = 2 prints
    // "output 0" with PortTips[2]. A port beyond the end of the list gets an empty tip.
    for (int i = 0; i < Info.NumInputs + Info.NumOutputs; i++) {
        bool In = i < Info.NumInputs;
        std::cout << (In ? "input " : "output ") << (In ? i : i - Info.NumInputs) << " "
                  << (static_cast<std::size_t>(i) < Info.PortTips.size() ? Info.PortTips[i] : "") << "\n";
    }
}

}  // namespace

// Runs in two stages with separate handlers: an error while the command line is read returns 2
// before any library is loaded, and an error while loading, building or playing returns 1.
int main(int argc, char **argv) {
    std::string Command;
    HostOptions Host;
    PlayOptions Play;
    std::string Patch;
    int Instances = 1;
    bool Chain = false;
    try {
        CommandLine c(argc, argv, 1);
        if (c.Empty()) {
            std::fputs(Usage, stderr);
            return 2;
        }
        Command = c.Take();
        if (Command == "help" || Command == "--help" || Command == "-h") {
            std::cout << Usage << CommandLine::PlayHelp() << Examples;
            return 0;
        }
        if (Command != "play" && Command != "info") throw HostError("unknown command '" + Command + "' (try --help)");
        while (!c.Empty()) {
            if (c.TakeHostOption(Host, true)) continue;
            // The command is tested first, so a play option given to "info" is not consumed here
            // and ends as an unknown option below.
            if (Command == "play" && c.TakePlayOption(Play)) continue;
            std::string w = c.Take();
            if (Command == "play" && w == "--patch")
                Patch = c.Value(w);
            else if (Command == "play" && w == "--instances")
                Instances = static_cast<int>(CommandLine::Integer(w, c.Value(w), 1, 1000));
            else if (Command == "play" && w == "--chain")
                Chain = true;
            else
                throw HostError("unknown option '" + w + "' for " + Command + " (try --help)");
        }
        // Instances is compared with its default, so "--patch FILE --instances 1" is accepted
        // while "--instances 2" is refused.
        if (!Patch.empty() && (Instances != 1 || Chain))
            throw HostError("--patch and --instances/--chain exclude each other");
    } catch (const HostError &e) {
        std::fprintf(stderr, "gremmel-host: %s\n", e.what());
        return 2;
    }

    try {
        if (Host.Seeded) std::srand(Host.Seed);
        // Lib is declared before R because R's factory holds a reference to it; locals are
        // destroyed in reverse order, so the rack goes first.
        ModuleLibrary Lib(Host.Library.empty() ? ModuleLibrary::DefaultPath() : Host.Library, {"gremmel", GremmelID});
        // Makes a module of the requested type for the rack. Any type but the library's own
        // throws, and main's handler turns that into one error line and status 1.
        Rack R(Host.Block, Host.Rate, [&Lib](int Type) -> TavrinPlugin * {
            if (Type != Lib.ID)
                throw HostError("module type " + std::to_string(Type) + " is not the library's (" +
                                std::to_string(Lib.ID) + ")");
            return Lib.Create();
        });
        if (Command == "info") {
            PrintInfo(Lib, R);
            return 0;
        }
        if (!Patch.empty()) {
            PatchFile::Load(R, Patch);
        } else {
            for (int i = 0; i < Instances; i++) {
                R.Add(Lib.ID);
                // Instance i is wired only once it exists, so the first has nothing to connect to.
                // Three instances give 0 to 1 and 1 to 2; a single one with --chain gets no wires.
                if (Chain && i > 0) R.Chain(i - 1, i);
            }
        }
        Playback::Play(R, Play, std::cout, [](TavrinPlugin &m) { return ModulePatterns::Of(m); });
    } catch (const HostError &e) {
        std::fprintf(stderr, "gremmel-host: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc &) {
        // The command name is already stored and fprintf takes it as it is, so the message needs
        // no new string when memory has run out.
        std::fprintf(stderr, "gremmel-host: out of memory while running '%s'\n", Command.c_str());
        return 1;
    }
    // Output may still sit in the buffer, so it is flushed before the stream is tested; a failed
    // write then gives status 1.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
