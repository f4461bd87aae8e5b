#include "support/JackSession.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {
int Sessions = 0;

// jackd keeps a machine-wide registry of eight server slots in /dev/shm, and a server that
// dies without cleaning up keeps its slot for good, so killed test servers would use them
// up. Where the system allows it (as root), this test process and every server and client
// it starts get a /dev/shm of their own, which vanishes with them. It runs before main,
// while the process still has one thread.
bool PrivateShm() {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

const bool OwnShm = PrivateShm();
}  // namespace

JackSession::JackSession(int Rate, int Period) {
    // In a /dev/shm of our own the name only has to differ from this process's other
    // servers; in the shared one it also differs from every other test process's.
    Name = OwnShm ? "gremmel-test-" + std::to_string(++Sessions)
                  : "gremmel-test-" + std::to_string(getpid()) + "-" + std::to_string(++Sessions);
    Dir = (std::filesystem::temp_directory_path() /
           ("gremmel-jack-" + std::to_string(getpid()) + "-" + std::to_string(Sessions)))
              .string();
    std::filesystem::create_directories(Dir);
    Server = std::make_unique<ChildProcess>(std::vector<std::string>{"jackd", "--no-realtime", "-n", Name, "-d",
                                                                     "dummy", "-r", std::to_string(Rate), "-p",
                                                                     std::to_string(Period)},
                                            Env(), Dir + "/jackd.log");
    Up = ChildProcess::Within(10.0, [this] { return Server->Running() && Tool({"jack_lsp"}) == 0; });
}

JackSession::~JackSession() {
    Server->Stop();
    std::error_code e;
    std::filesystem::remove_all(Dir, e);
}

std::vector<std::string> JackSession::Env() const {
    return {"JACK_DEFAULT_SERVER=" + Name, "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1"};
}

int JackSession::Tool(const std::vector<std::string> &Args, std::string *Out) const {
    static int Runs = 0;
    ChildProcess p(Args, Env(), Dir + "/tool" + std::to_string(++Runs) + ".out");
    const int Status = p.Wait(10.0) >= 0 ? p.Status : p.Stop();
    if (Out) *Out = p.Output();
    return Status;
}

std::vector<std::string> JackSession::Ports() const {
    std::string Out;
    std::vector<std::string> Names;
    if (Tool({"jack_lsp"}, &Out) != 0) return Names;
    std::istringstream In(Out);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty()) Names.push_back(Line);
    return Names;
}

bool JackSession::WaitForPort(const std::string &Port, double Seconds) const {
    return ChildProcess::Within(Seconds, [&] {
        for (const std::string &p : Ports())
            if (p == Port) return true;
        return false;
    });
}

bool JackSession::Connect(const std::string &From, const std::string &To) const {
    return Tool({"jack_connect", From, To}) == 0;
}
