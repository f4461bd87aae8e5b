/*
 * Runs a pattern command on copies of the live patterns, then trades the result in by exchange.
 * SwapInto may follow only an Execute that returned Changed; Release afterwards empties the
 * shadow's patterns but leaves its history for later Undo and Redo.
 */
#include "lv2/PatchWorker.h"

#include <new>
#include <utility>

PatchWorker::Reply::Kind PatchWorker::Execute(const Job &j, const gremmelEngine &Live) {
    try {
        for (int i = 0; i < 4; ++i) Shadow.Patterns[i] = Live.Patterns[i];
    } catch (const std::bad_alloc &) {
        return Reply::Unchanged;
    }
    Shadow.Current = j.Current;
    Shadow.Mutation = j.Mutation;
    Shadow.Generations = j.Generations;
    try {
        switch (j.Which) {
        case Command::Push:
            // All four are measured before any grows, so one oversized pattern refuses the whole
            // Push.
            for (const LSys &p : Shadow.Patterns)
                if (GrownLength(p) > LongestPattern) return Reply::Unchanged;
            Shadow.Push();
            break;
        case Command::Clear:
            Shadow.Clear();
            break;
        case Command::Breed:
            Shadow.Breed();
            break;
        case Command::Undo:
            if (!Shadow.Undo()) return Reply::Unchanged;
            break;
        case Command::Redo:
            if (!Shadow.Redo()) return Reply::Unchanged;
            break;
        }
    } catch (const std::bad_alloc &) {
        // The commands change nothing when they run out of memory.
        return Reply::Unchanged;
    }
    return Reply::Changed;
}

void PatchWorker::Release() noexcept {
    for (LSys &p : Shadow.Patterns) p = LSys();
}

void PatchWorker::SwapInto(gremmelEngine &Live) noexcept {
    // Live keeps its own Current and Mutation; only patterns and generation count cross over.
    for (int i = 0; i < 4; ++i) std::swap(Live.Patterns[i], Shadow.Patterns[i]);
    Live.Generations = Shadow.Generations;
}

std::size_t PatchWorker::GrownLength(const LSys &p) noexcept {
    if (p.NumRules == 0) return p.CurrentString.size();
    // As the rewriting step: every symbol becomes the body of the last rule it heads.
    std::size_t Length[256];
    for (std::size_t &l : Length) l = 1;
    // A later rule with the same head overwrites the earlier length; symbols heading no rule stay
    // at 1. With F becoming F+F, the string F+F gives 3 + 1 + 3 = 7.
    for (int i = 0; i < p.NumRules; ++i) Length[static_cast<unsigned char>(p.RuleHeads[i])] = p.RuleBodies[i].size();
    std::size_t Total = 0;
    for (const char c : p.CurrentString) Total += Length[static_cast<unsigned char>(c)];
    return Total;
}
