// The way back from the pattern commands: the states of the four patterns and the
// generation count as they were before each Push, Clear and Breed (the undo side), and
// the states that undoing left behind (the redo side). The engine that runs the commands
// owns one; the history owns its states by value. It is bounded by the pattern text it
// holds, not by a count, and it never throws: a state it cannot hold is simply not kept.
#pragma once

#include <cstddef>
#include <deque>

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

    std::size_t Bound;
    // Oldest first on the undo side; on the redo side the next state to redo is the last.
    std::deque<State> UndoSide;
    std::deque<State> RedoSide;
    // TextSize summed over both sides, never above Bound.
    std::size_t Bytes;

private:
    bool Step(std::deque<State> &From, std::deque<State> &To, LSys (&Patterns)[4], int &Generations) noexcept;
    bool Keep(std::deque<State> &On, State &&s) noexcept;
    void Trim() noexcept;
};
