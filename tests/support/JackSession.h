// A private JACK server for the jalv tests: jackd on the dummy driver, without real-time
// scheduling, under a server name no other server on the machine carries, so tests never
// share one and never meet the user's. Clients started with Env() find it; none may start a
// server of its own, and none reads the user's home or desktop. The session keeps a client
// of its own for ports, links and cycle counts. The server is stopped by its pid at the end;
// stop its clients before, with time to close (Stop(ClientGrace)).
//
// jackd keeps a registry of eight server slots in /dev/shm. As root the test process gets a
// /dev/shm of its own and the slots are its own too. Elsewhere (a plain user, a chroot, a
// container) the slots are the machine's: a session then takes one of eight machine-wide
// lock files in /dev/shm, never more than the servers that others run leave free, and its
// server's name comes with the lock, so a test's server that was killed leaves a slot that the
// next one of that name takes back.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

class JackSession {
public:
    explicit JackSession(int Rate = 48000, int Period = 256);
    ~JackSession();
    JackSession(const JackSession &) = delete;
    JackSession &operator=(const JackSession &) = delete;

    // False when the server did not come up within its time; Why() says what stood in the way.
    bool Ready() const { return Client != nullptr; }
    std::string Why() const;
    // What the server printed so far (a client it dropped for a missed deadline shows here).
    std::string Log() const;
    // The environment a client of this server needs.
    std::vector<std::string> Env() const;
    // The server's ports.
    std::vector<std::string> Ports() const;
    bool WaitForPort(const std::string &Name, double Seconds = 20.0) const;
    // Links From to To and waits until JACK reports them linked.
    bool Connect(const std::string &From, const std::string &To, double Seconds = 10.0) const;
    // Waits at most Seconds until the server has run N more cycles.
    bool WaitForCycles(long long N, double Seconds = 10.0) const;

    // How long a client gets to end on SIGTERM before it is killed.
    static constexpr double ClientGrace = 10.0;

    std::string Name, Dir, Failure;
    std::unique_ptr<ChildProcess> Server;
    jack_client_t *Client = nullptr;
    std::atomic<long long> Cycles{0};
    int LockFd = -1;

private:
    bool Start(int Rate, int Period);
};
