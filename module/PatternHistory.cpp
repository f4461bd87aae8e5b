/*
 * Undo and redo run over two deques: a step takes the state at the back of one side and puts the
 * present at the back of the other. Bytes is the summed Cost of what both deques hold, so a push
 * adds to it and a removal subtracts. StateCost must therefore stay the same while states are
 * held.
 */
#include "module/PatternHistory.h"

#include <new>
#include <utility>

PatternHistory::PatternHistory(std::size_t Bound) : Bound(Bound), Bytes(0) {}

std::size_t PatternHistory::TextSize(const State &s) noexcept {
    std::size_t n = 0;
    for (const LSys &p : s.Patterns) {
        n += p.CurrentString.size() + p.RuleHeads.size();
        for (const std::string &b : p.RuleBodies) n += b.size();
    }
    return n;
}

void PatternHistory::Record(State &&Before) noexcept {
    DropRedo();
    Keep(UndoSide, std::move(Before));
}

void PatternHistory::DropRedo() noexcept {
    for (const State &s : RedoSide) Bytes -= Cost(s);
    RedoSide.clear();
}

bool PatternHistory::Undo(LSys (&Patterns)[4], int &Generations) noexcept {
    return Step(UndoSide, RedoSide, Patterns, Generations);
}

bool PatternHistory::Redo(LSys (&Patterns)[4], int &Generations) noexcept {
    return Step(RedoSide, UndoSide, Patterns, Generations);
}

void PatternHistory::Clear() noexcept {
    UndoSide.clear();
    RedoSide.clear();
    Bytes = 0;
}

bool PatternHistory::Step(std::deque<State> &From, std::deque<State> &To, LSys (&Patterns)[4],
                          int &Generations) noexcept {
    if (From.empty()) return false;
    State &Back = From.back();
    // Taken off before the swap, because afterwards Back holds the present, whose text may cost a
    // different amount.
    Bytes -= Cost(Back);
    // Swaps, not copies: the step itself needs no memory, and the present lands in Back.
    for (int i = 0; i < 4; ++i) std::swap(Patterns[i], Back.Patterns[i]);
    std::swap(Generations, Back.Generations);
    State Present = std::move(Back);
    From.pop_back();
    Keep(To, std::move(Present));
    return true;
}

bool PatternHistory::Keep(std::deque<State> &On, State &&s) noexcept {
    const std::size_t Size = Cost(s);
    if (Size > Bound) return false;
    try {
        On.push_back(std::move(s));
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Added only once the push has succeeded, so a failed allocation leaves the sum matching the
    // deques.
    Bytes += Size;
    Trim();
    return true;
}

void PatternHistory::Trim() noexcept {
    // Oldest first; once the undo side is gone, the redo state farthest from the present.
    while (Bytes > Bound || UndoSide.size() + RedoSide.size() > MostStates) {
        // With Bound 100 and undo states costing 40, 50 and 30, dropping the 40 leaves 80 and the
        // loop ends.
        std::deque<State> &Side = UndoSide.empty() ? RedoSide : UndoSide;
        Bytes -= Cost(Side.front());
        Side.pop_front();
    }
}
