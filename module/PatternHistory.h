// The way back from the pattern commands: the states of the four patterns and the
// generation count as they were before each Push, Clear and Breed (the undo side), and
// the states that undoing left behind (the redo side). The engine that runs the commands
// owns one; the history owns its states by value. It is bounded by the bytes it holds (the
// pattern text, and what its owner counts for each state beside it) and by the number of
// states, which the module's own engine leaves unlimited. It never throws: a state it cannot
// hold is simply not kept.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>

#include "lsys/LSys.h"

class PatternHistory {
public:
    struct State {
        LSys Patterns[4];
        int Generations = 0;
    };

    static constexpr std::size_t DefaultBound = std::size_t(256) << 20;

    explicit PatternHistory(std::size_t Bound = DefaultBound);

    // Keeps Before as the state the next undo goes back to and drops the redo side, since
    // a new command leaves another future. Oldest states go first to make room.
    void Record(State &&Before) noexcept;
    // A command ran whose state before could not be taken: its future replaces the redo side.
    void DropRedo() noexcept;
    // Swap the given patterns and count with the last state on the undo (redo) side, which
    // moves the present over to the other side. False, touching nothing, when that side is empty.
    bool Undo(LSys (&Patterns)[4], int &Generations) noexcept;
    bool Redo(LSys (&Patterns)[4], int &Generations) noexcept;
    void Clear() noexcept;

    // Bytes of pattern text in a state: strings, rule heads and rule bodies.
    static std::size_t TextSize(const State &s) noexcept;
    // What a state counts against Bound: its text and StateCost.
    std::size_t Cost(const State &s) const noexcept { return TextSize(s) + StateCost; }

    std::size_t Bound;
    // The most states both sides hold together, and the bytes each state takes beside its
    // text (the state itself, its allocations' bookkeeping).
    std::size_t MostStates = std::numeric_limits<std::size_t>::max();
    std::size_t StateCost = 0;
    // Oldest first on the undo side; on the redo side the next state to redo is the last.
    std::deque<State> UndoSide;
    std::deque<State> RedoSide;
    // Cost summed over both sides, never above Bound.
    std::size_t Bytes;

private:
    bool Step(std::deque<State> &From, std::deque<State> &To, LSys (&Patterns)[4], int &Generations) noexcept;
    bool Keep(std::deque<State> &On, State &&s) noexcept;
    void Trim() noexcept;
};
