// The worker's half of the pattern commands. It owns an engine of its own, the shadow,
// which also keeps the commands' history: before each command the live patterns are
// copied into it and the command runs there, off the audio thread; the audio side then
// swaps the result in (O(1), nothing allocated) and the shadow, now holding the old
// patterns, frees them in the next job. Jobs and replies are plain bytes, as the host's
// worker queue copies them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/gremmelEngine.h"

class PatchWorker {
public:
    enum class Command : uint8_t { Push, Clear, Breed, Undo, Redo };

    struct Job {
        enum Kind : uint8_t { RunCommand, Release, Discard };
        Kind What;
        Command Which;
        // The settings the command reads, as run() had them when it sent the job.
        int32_t Current, Mutation, Generations;
        // Discard: an engine of restored patterns, now holding the ones it replaced.
        gremmelEngine *Old;
    };
    struct Reply {
        enum Kind : uint8_t { Changed, Unchanged, Released };
        Kind What;
    };

    // A Push that would make any pattern longer than this is refused: a plug-in inside a
    // host must not take the machine's memory.
    static constexpr std::size_t LongestPattern = LSys::LongestString;

    // Worker side: copies Live's patterns into the shadow and runs the command there.
    // Unchanged when it was refused, had nothing to do or ran out of memory; the live
    // patterns are only read.
    Reply::Kind Execute(const Job &j, const gremmelEngine &Live);
    // Worker side: frees what the shadow holds after a swap.
    void Release() noexcept;
    // Audio side, after Execute said Changed.
    void SwapInto(gremmelEngine &Live) noexcept;

    // The length of p's string after one more rewriting step.
    static std::size_t GrownLength(const LSys &p) noexcept;

    gremmelEngine Shadow;
};
