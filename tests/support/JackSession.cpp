#include "support/JackSession.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// jackd's registry holds this many servers per /dev/shm.
constexpr int ServerSlots = 8;
const char *const SlotPrefix = "gremmel-jack-";

int Sessions = 0;

// jackd keeps a machine-wide registry of eight server slots in /dev/shm, and a server that
// dies without cleaning up keeps its slot until a server of the same name starts, so killed
// test servers would use them up. Where the system allows it (as root on a machine), this test
// process and every server and client it starts get a /dev/shm of their own, which vanishes
// with them. It runs before main, while the process still has one thread.
bool PrivateShm() {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

const bool OwnShm = PrivateShm();

std::string ReadAll(const fs::path &p) {
    std::ifstream In(p, std::ios::binary);
    std::stringstream s;
    s << In.rdbuf();
    return s.str();
}

std::string Link(const fs::path &p) {
    std::error_code e;
    const fs::path t = fs::read_symlink(p, e);
    return e ? std::string() : t.string();
}

// The device of the /dev/shm that process Pid sees (from its mountinfo, which anyone may
// read): servers on another device keep another registry. "none" where it has no such mount
// (a chroot's plain folder), empty where it cannot be read.
std::string ShmDevice(const std::string &Pid) {
    std::ifstream Mounts("/proc/" + Pid + "/mountinfo");
    if (!Mounts) return "";
    std::string Device = "none";
    for (std::string Line; std::getline(Mounts, Line);) {
        std::istringstream f(Line);
        std::string Id, Parent, MajorMinor, Root, Point;
        f >> Id >> Parent >> MajorMinor >> Root >> Point;
        // The last mount there hides those before it.
        if (Point == "/dev/shm") Device = MajorMinor;
    }
    return Device;
}

// JACK servers in our /dev/shm that no test of ours started: a desktop's, another user's.
// One whose /dev/shm cannot be told apart is counted.
int ForeignServers() {
    const std::string Ours = ShmDevice("self");
    int n = 0;
    std::error_code e;
    for (const fs::directory_entry &d : fs::directory_iterator("/proc", e)) {
        const std::string Pid = d.path().filename().string();
        if (Pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string Comm = ReadAll(d.path() / "comm");
        if (Comm != "jackd\n" && Comm != "jackdbus\n") continue;
        const std::string Shm = ShmDevice(Pid);
        if (!Shm.empty() && Shm != Ours) continue;
        if (ReadAll(d.path() / "cmdline").find(SlotPrefix) != std::string::npos) continue;
        ++n;
    }
    return n;
}

// Takes slot K's lock file (made by whoever needs it first, readable by all); -1 if another
// process holds it. The lock goes to the children, so it is held until the last of them ends.
int LockSlot(int K) {
    const std::string Path = "/dev/shm/" + std::string(SlotPrefix) + std::to_string(K) + ".lock";
    // Opened without O_CREAT where it exists: a sticky /dev/shm refuses O_CREAT on another
    // user's file.
    int Fd = open(Path.c_str(), O_RDONLY);
    if (Fd < 0 && errno == ENOENT) {
        Fd = open(Path.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0644);
        if (Fd >= 0) fchmod(Fd, 0644);
        if (Fd < 0 && errno == EEXIST) Fd = open(Path.c_str(), O_RDONLY);
    }
    if (Fd < 0) return -1;
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        close(Fd);
        return -1;
    }
    return Fd;
}

// Whether the process Pid listens on the Unix socket at Path: the server is up, and the
// server behind the name is the one this session started.
bool Listens(pid_t Pid, const std::string &Path) {
    const std::string Unix = ReadAll("/proc/net/unix");
    // Without /proc (a bare chroot) nothing can be proved: the server is taken as up once a
    // client gets in, as jackd refuses to start under a name that a live server holds.
    if (Unix.empty()) return true;
    std::istringstream Table(Unix);
    std::string Line;
    std::getline(Table, Line);
    std::vector<std::string> Sockets;
    while (std::getline(Table, Line)) {
        std::istringstream f(Line);
        std::string Num, Ref, Protocol, Flags, Type, State, Inode, Where;
        f >> Num >> Ref >> Protocol >> Flags >> Type >> State >> Inode >> Where;
        // 00010000: accepting connections.
        if (Where == Path && Flags == "00010000") Sockets.push_back("socket:[" + Inode + "]");
    }
    if (Sockets.empty()) return false;
    std::error_code e;
    for (const fs::directory_entry &d : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", e))
        for (const std::string &s : Sockets)
            if (Link(d.path()) == s) return true;
    return false;
}

int CountCycle(jack_nframes_t, void *Session) {
    static_cast<JackSession *>(Session)->Cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

}  // namespace

JackSession::JackSession(int Rate, int Period) {
    const int Session = ++Sessions;
    Dir = (fs::temp_directory_path() / ("gremmel-jack-" + std::to_string(getpid()) + "-" + std::to_string(Session)))
              .string();
    fs::create_directories(Dir + "/home");
    fs::create_directories(Dir + "/run");
    fs::permissions(Dir + "/run", fs::perms::owner_all);
    if (OwnShm) {
        // In a /dev/shm of our own the name only has to differ from this process's others.
        Name = "gremmel-test-" + std::to_string(Session);
        Start(Rate, Period);
        return;
    }
    // The slots others' servers leave free, lowest first. jackd itself refuses a start when
    // its registry is full (servers that died keep their slots) or when a server of the name
    // is still going away: another slot is tried, and all again until one is had.
    ChildProcess::Within(90.0, [&] {
        const int Free = ServerSlots - ForeignServers();
        for (int K = 0; K < Free; ++K) {
            LockFd = LockSlot(K);
            if (LockFd < 0) continue;
            Name = SlotPrefix + std::to_string(K);
            if (Start(Rate, Period)) return true;
            close(LockFd);
            LockFd = -1;
            const std::string Log = Server ? Server->Output() : "";
            Server.reset();
            // "Too many servers already active", "`name' server already active"
            if (Log.find("already active") == std::string::npos) return true;
        }
        if (Failure.empty()) Failure = "no free JACK server slot (" + std::to_string(Free) + " left by others)";
        return false;
    });
}

bool JackSession::Start(int Rate, int Period) {
    Server = std::make_unique<ChildProcess>(
        // Synchronous: every cycle waits for every client, so a client that a busy machine runs
        // late misses no cycle its peers ran (asynchronous, a reader behind jalv lost a few cycles
        // in a thousand). A client killed mid-cycle holds the server up for ten timeouts, so the
        // timeout is two seconds and clients are stopped with time to close. Real-time where the
        // user may (root): the cycle's threads, jackd's and every client's, then run ahead of
        // the busy processes beside them, which otherwise delay each of a cycle's hops so much
        // that a test's bounded wait for a few cycles ran out. A plain user's jackd says it
        // cannot and runs as before.
        std::vector<std::string>{"jackd", "--realtime", "--sync", "--timeout", "2000", "-n", Name, "-d", "dummy", "-r",
                                 std::to_string(Rate), "-p", std::to_string(Period)},
        Env(), Dir + "/jackd.log");
    const std::string Socket = "/dev/shm/jack_" + Name + "_" + std::to_string(geteuid()) + "_0";
    ChildProcess::Within(20.0, [&] {
        if (!Server->Running()) return true;
        if (!Listens(Server->Pid, Socket)) return false;
        jack_status_t Status;
        Client =
            jack_client_open("gremmel-test-session", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                             &Status, Name.c_str());
        return Client != nullptr;
    });
    if (Client && (jack_set_process_callback(Client, CountCycle, this) != 0 || jack_activate(Client) != 0)) {
        jack_client_close(Client);
        Client = nullptr;
    }
    Failure = Client ? "" : "jackd did not start: " + Server->Output();
    return Client != nullptr;
}

JackSession::~JackSession() {
    if (Client) jack_client_close(Client);
    if (Server) Server->Stop();
    if (LockFd >= 0) close(LockFd);
    std::error_code e;
    fs::remove_all(Dir, e);
}

std::string JackSession::Log() const { return Server ? "jackd: " + Server->Output() : "jackd: not started"; }

std::string JackSession::Why() const { return Failure; }

std::vector<std::string> JackSession::Env() const {
    // Nothing of the user's: no ~/.config, no desktop bus, no JACK server of theirs.
    return {"JACK_DEFAULT_SERVER=" + Name,
            "JACK_NO_START_SERVER=1",
            "JACK_NO_AUDIO_RESERVATION=1",
            "HOME=" + Dir + "/home",
            "XDG_CONFIG_HOME=" + Dir + "/home/.config",
            "XDG_DATA_HOME=" + Dir + "/home/.local/share",
            "XDG_CACHE_HOME=" + Dir + "/home/.cache",
            "XDG_STATE_HOME=" + Dir + "/home/.local/state",
            "XDG_RUNTIME_DIR=" + Dir + "/run",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + Dir + "/run/no-bus",
            "NO_AT_BRIDGE=1"};
}

std::vector<std::string> JackSession::Ports() const {
    std::vector<std::string> Names;
    if (!Client) return Names;
    const char **p = jack_get_ports(Client, nullptr, nullptr, 0);
    for (std::size_t k = 0; p && p[k]; ++k) Names.push_back(p[k]);
    jack_free(p);
    return Names;
}

bool JackSession::WaitForPort(const std::string &Port, double Seconds) const {
    return Client && ChildProcess::Within(Seconds, [&] { return jack_port_by_name(Client, Port.c_str()) != nullptr; });
}

bool JackSession::Connect(const std::string &From, const std::string &To, double Seconds) const {
    if (!Client) return false;
    // A port is seen before its client is active, and JACK refuses links to an inactive
    // client's ports: the link is asked for until JACK takes it.
    if (!ChildProcess::Within(Seconds, [&] {
            const int r = jack_connect(Client, From.c_str(), To.c_str());
            return r == 0 || r == EEXIST;
        }))
        return false;
    return ChildProcess::Within(Seconds, [&] {
        jack_port_t *p = jack_port_by_name(Client, From.c_str());
        return p && jack_port_connected_to(p, To.c_str());
    });
}

bool JackSession::WaitForCycles(long long N, double Seconds) const {
    const long long Until = Cycles.load(std::memory_order_acquire) + N;
    return ChildProcess::Within(Seconds, [&] { return Cycles.load(std::memory_order_acquire) >= Until; });
}
