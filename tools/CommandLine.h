// The words of a command line (or of one script step), taken one by one, with the
// options both tools share: the host's (library, sample rate, block size, seed) and
// those of playing. Every fault is a HostError with a one-line message naming the word.
#pragma once

#include <string>
#include <vector>

struct PlayOptions;

struct HostOptions {
    std::string Library;  // empty: the library next to the program
    int Rate = 44100;
    int Block = 256;
    bool Seeded = false;
    unsigned Seed = 0;
};

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> Words) : Words(std::move(Words)), Pos(0) {}
    CommandLine(int argc, char **argv, int First);

    bool Empty() const { return Pos >= Words.size(); }
    const std::string &Peek() const { return Words[Pos]; }
    std::string Take() { return Words[Pos++]; }
    // The value after option Name; fails when there is none.
    std::string Value(const std::string &Name);

    // Consumes the next word (and its value) when it is one of these options.
    bool TakeHostOption(HostOptions &o, bool WithLibrary);
    bool TakePlayOption(PlayOptions &o);

    // Strict number readers for option values: the whole word must be the number.
    static double Number(const std::string &Name, const std::string &Word, double Min, double Max);
    static long long Integer(const std::string &Name, const std::string &Word, long long Min, long long Max);

    // The lines of --help that describe the play options and the event lines.
    static const char *PlayHelp();

    std::vector<std::string> Words;
    std::size_t Pos;
};
