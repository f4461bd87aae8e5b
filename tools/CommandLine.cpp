/*
 * Turns the words of a command line into option settings, one option per call. TakeHostOption and
 * TakePlayOption look at the next word and either consume it with its value, store the result and
 * return true, or return false and leave it in place, so a caller can offer the same word
 * elsewhere. They share one list of words and one reading position, so the order of calls decides
 * which word is read. Number and Integer check the text and then the range before a value is
 * stored, and bad input is reported by throwing HostError.
 */
#include "tools/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/HostError.h"
#include "tools/PlayOptions.h"

// First is the index of the first argument to keep; when it is argc or more, the list stays empty.
CommandLine::CommandLine(int argc, char **argv, int First) : Pos(0) {
    for (int i = First; i < argc; i++) Words.emplace_back(argv[i]);
}

// The option's own word must already be taken, since this takes whatever comes next. A word
// starting with a dash is accepted too, so a negative number gets as far as the range check.
std::string CommandLine::Value(const std::string &Name) {
    if (Empty()) throw HostError(Name + " needs a value");
    return Take();
}

double CommandLine::Number(const std::string &Name, const std::string &Word, double Min, double Max) {
    const char *s = Word.c_str();
    char *End = nullptr;
    // strtod sets errno on a range error but never clears it, so an older ERANGE would otherwise
    // reject a good number.
    errno = 0;
    double v = std::strtod(s, &End);
    // An empty word needs its own test: nothing is converted, yet End already points at the
    // terminator. Trailing text as in "12x" leaves End on the x. strtod also accepts "nan" and
    // "inf", and a NaN would slip through the range test below because both comparisons are false.
    if (Word.empty() || *End != '\0' || errno == ERANGE || !std::isfinite(v))
        throw HostError(Name + " takes a number, not '" + Word + "'");
    if (v < Min || v > Max) {
        char Buf[160];
        // %g keeps the limits short, where std::to_string would pad them to six decimals. A very
        // long word is cut to fit Buf.
        std::snprintf(Buf, sizeof Buf, "%s must lie between %g and %g, not %s", Name.c_str(), Min, Max, s);
        throw HostError(Buf);
    }
    return v;
}

long long CommandLine::Integer(const std::string &Name, const std::string &Word, long long Min, long long Max) {
    const char *s = Word.c_str();
    char *End = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is ten and "0x10" is refused because parsing stops at the x.
    long long v = std::strtoll(s, &End, 10);
    if (Word.empty() || *End != '\0' || errno == ERANGE)
        throw HostError(Name + " takes a whole number, not '" + Word + "'");
    if (v < Min || v > Max)
        throw HostError(Name + " must lie between " + std::to_string(Min) + " and " + std::to_string(Max) + ", not " +
                        Word);
    return v;
}

bool CommandLine::TakeHostOption(HostOptions &o, bool WithLibrary) {
    if (Empty()) return false;
    // Kept as a copy because the name is still needed for error messages after the word is taken.
    const std::string w = Peek();
    if (WithLibrary && w == "--lib") {
        Take();
        o.Library = Value(w);
    } else if (w == "--rate") {
        Take();
        o.Rate = static_cast<int>(Integer(w, Value(w), 1, 1000000));
    } else if (w == "--block") {
        Take();
        o.Block = static_cast<int>(Integer(w, Value(w), 1, 65536));
    } else if (w == "--seed") {
        Take();
        // The limit is the largest 32-bit unsigned value, which is why Integer works in long long.
        o.Seed = static_cast<unsigned>(Integer(w, Value(w), 0, 4294967295LL));
        // Lets an explicit seed of 0 be told from no seed at all.
        o.Seeded = true;
    } else {
        return false;
    }
    return true;
}

bool CommandLine::TakePlayOption(PlayOptions &o) {
    if (Empty()) return false;
    const std::string w = Peek();
    // Options without a value are handled first, since Value below would swallow the word after
    // them. --float and --16bit set the same field, so the later one wins.
    if (w == "--quiet" || w == "--float" || w == "--16bit" || w == "--progress") {
        Take();
        if (w == "--quiet")
            o.Events = false;
        else if (w == "--float")
            o.Format = WavFormat::Float;
        else if (w == "--16bit")
            o.Format = WavFormat::Pcm16;
        else
            o.Progress = true;
        return true;
    }
    // Each name here needs a branch below; one without would end up in the final else and be
    // parsed as a picture size.
    static const char *const Valued[] = {"--seconds", "--trigger", "--note", "--module", "--wav",      "--raw-wav",
                                         "--midi",    "--ppq",     "--bpm",  "--png",    "--png-size", "--save"};
    bool Known = false;
    for (const char *v : Valued) Known = Known || w == v;
    // Must come before Take, so that an unknown word stays for the caller.
    if (!Known) return false;
    Take();
    std::string v = Value(w);
    if (w == "--seconds")
        o.Seconds = Number(w, v, 0, 1e6);
    else if (w == "--trigger")
        o.Trigger = Number(w, v, 1e-6, 1e6);
    else if (w == "--note") {
        o.NoteHz = Number(w, v, 0, 13000);
        // Separates a note of 0 Hz from no note given.
        o.HasNote = true;
    } else if (w == "--module")
        o.ExportModule = static_cast<int>(Integer(w, v, 0, 1000000));
    else if (w == "--wav")
        o.Wav = v;
    else if (w == "--raw-wav")
        o.RawWav = v;
    else if (w == "--midi")
        o.Midi = v;
    else if (w == "--ppq")
        o.MidiSettings.Ppq = static_cast<int>(Integer(w, v, 1, 32767));
    else if (w == "--bpm")
        o.MidiSettings.Bpm = static_cast<int>(Integer(w, v, 4, 60000000));
    else if (w == "--png")
        o.Png = v;
    else if (w == "--save")
        o.Save = v;
    else {
        // "1200x480" splits at index 4 into "1200" and "480". A missing side gives Integer an
        // empty word, and a second x stays in the height, so both are refused.
        std::string::size_type x = v.find('x');
        if (x == std::string::npos) throw HostError("--png-size takes WIDTHxHEIGHT, not '" + v + "'");
        o.PngSize.Width = static_cast<int>(Integer(w + " width", v.substr(0, x), 1, 16384));
        o.PngSize.Height = static_cast<int>(Integer(w + " height", v.substr(x + 1), 1, 16384));
    }
    return true;
}

// The defaults and limits quoted here are plain text, so a change to either elsewhere must be
// repeated by hand.
const char *CommandLine::PlayHelp() {
    return "Play options:\n"
           "  --seconds S       how long to play (default 8), rounded up to whole blocks\n"
           "  --trigger S       a trigger pulse every S seconds, from time 0 on, high for half\n"
           "                    the interval, into input 1 (\"trigger in\") of every module\n"
           "                    whose input 1 is not wired to another module\n"
           "  --note HZ         a constant note of HZ Hz (0 to 13000) into every unwired input 0\n"
           "                    (\"note in\"); without it those inputs stay unconnected\n"
           "  --quiet           print no note events\n"
           "  --save FILE       save the patch after playing (--seconds 0 saves without playing)\n"
           "Exports (of one module's two outputs, at the host's --rate):\n"
           "  --module N        the module the exports take (default 0)\n"
           "  --wav FILE        the notes played through a small voice, mono WAV\n"
           "    --16bit | --float   its sample format (default 16-bit)\n"
           "  --raw-wav FILE    both outputs unchanged, two-channel 32-bit float WAV\n"
           "  --midi FILE       a Standard MIDI File of the notes; notes of 0 Hz and outside\n"
           "                    MIDI notes 0 to 127 are left out (the event lines keep them)\n"
           "    --ppq N --bpm B     ticks per quarter note (default 480), tempo (default 120)\n"
           "  --png FILE        a piano roll picture of the same notes as the MIDI file, with\n"
           "                    the four pattern strings\n"
           "    --png-size WxH      its size in pixels (default 1200x480)\n"
           "  --progress        a progress bar on the terminal (stderr) also without exports;\n"
           "                    a render to a file shows one by itself when it runs long\n"
           "\n"
           "Note events go to standard output, one per line, in time order:\n"
           "  TIME MODULE on|off FREQUENCY NOTE\n"
           "TIME is seconds from the start of the run (six decimals) of the first sample\n"
           "showing the change, MODULE the module's number, FREQUENCY in Hz (three decimals)\n"
           "and NOTE the nearest note name (A4 = 440 Hz, C4 = middle C; \"-\" for 0 Hz or\n"
           "outside MIDI notes 0 to 127). A note starts where \"trigger out\" rises to 0.01 or\n"
           "more and ends where it falls below; a new frequency while it stays high ends the\n"
           "old note and starts the new one at the same time. An off line carries the\n"
           "frequency of the note it ends; a note still sounding at the end has no off line.\n"
           "The exports read notes the same way. Example:  0.500000 0 on 329.628 E4\n";
}
