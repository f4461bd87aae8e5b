// Runs of Ardour 7 headless (ardour7-lua on its dummy engine) for the LV2 tests. Ardour fails
// now and then by itself, on a busy machine more often, and as often without this project's
// plug-ins on LV2_PATH: it registers a port twice while a new track's outputs are made and
// aborts, its export code aborts on a heap check, or a run hangs while a processor is added.
// Such a run made nothing of use and is run again, with a note on standard error saying so.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct ArdourRun {
    using Clock = std::chrono::steady_clock;

    // Runs Command until a run ends without failing by itself, at most Runs runs, every one
    // ended by Deadline. A run still going after RunLimit seconds hangs: it is stopped by its
    // pid. Before each run Fresh clears what an earlier one made.
    ArdourRun(const std::vector<std::string> &Command, const std::vector<std::string> &Env, const std::string &Log,
              Clock::time_point Deadline, const std::function<void()> &Fresh = {});

    static constexpr int Runs = 8;
    static constexpr double RunLimit = 60.0;

    // The last run's exit status (-1: still running at the deadline) and output.
    int Status = -1;
    std::string Output;
    int Tried = 0;
};
