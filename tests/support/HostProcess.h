// Runs one of the built programs (gremmel-host, gremmel-shape) to its end through
// ChildProcess and collects its exit status and both output streams, for the host tests.
// The child runs in the test's working directory; an address-space limit can be set for it
// alone. A child still running after TimeLimit seconds is stopped, so no test waits on it
// for ever.
#pragma once

#include <string>
#include <vector>

struct HostProcess {
    static constexpr int TimeLimit = 90;

    int Status = -1;  // exit status, or 128 + signal number
    bool TimedOut = false;
    std::string Out;
    std::string Err;

    // Program is a path; Input goes to the child's standard input.
    static HostProcess Run(const std::string &Program, const std::vector<std::string> &Args,
                           const std::string &Input = "", long long AddressSpaceLimit = 0);

    // The lines of Out (or of Err) without their ends.
    static std::vector<std::string> Lines(const std::string &Text);

    // A path in a scratch directory of this test process, removed when it ends.
    static std::string Scratch(const std::string &Name);

#ifdef GREMMEL_BINARY_DIR  // given to the test programs, not to this support library
    static std::string Host() { return std::string(GREMMEL_BINARY_DIR) + "/gremmel-host"; }
    static std::string Shape() { return std::string(GREMMEL_BINARY_DIR) + "/gremmel-shape"; }
#endif
};
