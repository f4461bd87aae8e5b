// The five pattern commands in one table: their order, the names the plug-ins show, the
// symbols of their trigger ports, the MIDI controllers that press them and what each does.
// The ports, the MIDI control, the worker's jobs, the log and the UI all take them from here;
// the checks after the class hold the order and the controllers together at compile time.
#pragma once

#include <cstdint>

class PatternCommands {
public:
    enum class Id : uint8_t { Push, Clear, Breed, Undo, Redo };
    struct Row {
        Id Which;
        const char *Symbol;  // of its trigger port
        const char *Name;    // as the log, the UI and the port's name say it
        uint8_t Controller;  // the Control Change on "midi_in" that presses it
        const char *What;    // what it does, for the port's description
    };
    static constexpr Row Table[] = {
        {Id::Push, "push", "Push", 102, "Grows all four patterns by one rewriting step"},
        {Id::Clear, "clear", "Clear", 103, "Draws four new random patterns and grows them once"},
        {Id::Breed, "breed", "Breed", 104, "Copies the selected pattern into the other three, mutated"},
        {Id::Undo, "undo", "Undo", 105, "Back to the patterns before the last command"},
        {Id::Redo, "redo", "Redo", 106, "Forward again to the patterns an undo left"},
    };
    static constexpr int Count = sizeof Table / sizeof *Table;

    static constexpr const Row &Of(Id c) { return Table[static_cast<int>(c)]; }
    // The command Control Change number Controller presses, or null.
    static constexpr const Row *OnController(int Controller) {
        const int k = Controller - Table[0].Controller;
        return k >= 0 && k < Count ? &Table[k] : nullptr;
    }
    // Row k is command k, and the controllers follow each other, so OnController finds
    // every row. They lie below 120, where the channel mode messages begin.
    template <int N>
    static constexpr bool InOrder(const Row (&Rows)[N]) {
        for (int k = 0; k < N; ++k)
            if (static_cast<int>(Rows[k].Which) != k || Rows[k].Controller != Rows[0].Controller + k ||
                Rows[k].Controller >= 120)
                return false;
        return true;
    }
};

static_assert(PatternCommands::InOrder(PatternCommands::Table),
              "the commands in their order, on controllers one after another");
static_assert(PatternCommands::Count == static_cast<int>(PatternCommands::Id::Redo) + 1, "a row for every command");
