// A private JACK server for the jalv tests: jackd on the dummy driver, without real-time
// scheduling, under a server name of this test process alone, so tests never share one and
// never meet the user's server. Clients started through Env() find it; none may start a
// server of its own. The server is stopped by its pid when the session ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

class JackSession {
public:
    explicit JackSession(int Rate = 48000, int Period = 256);
    ~JackSession();

    // False when the server did not come up within its time.
    bool Ready() const { return Up; }
    // The environment a client of this server needs.
    std::vector<std::string> Env() const;
    // The ports of the server as jack_lsp lists them.
    std::vector<std::string> Ports() const;
    bool WaitForPort(const std::string &Name, double Seconds = 10.0) const;
    bool Connect(const std::string &From, const std::string &To) const;
    // Runs a JACK tool of the jackd2 package to its end (at most 10 seconds).
    int Tool(const std::vector<std::string> &Args, std::string *Out = nullptr) const;

    std::string Name, Dir;
    std::unique_ptr<ChildProcess> Server;
    bool Up = false;
};
