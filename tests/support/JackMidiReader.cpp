/*
 * Collects the MIDI events of one JACK input into a fixed array on JACK's process thread, while a
 * test thread polls for them. The constructor either ends with an active client or leaves Client
 * null, and Connect() then returns false. Each cycle appends its events and then publishes the
 * counters that the waiting methods poll through ChildProcess::Within.
 */
#include "support/JackMidiReader.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/ChildProcess.h"

JackMidiReader::JackMidiReader(const std::string &Server, const std::string &Name) : Store(new Event[Capacity]) {
    jack_status_t Status;
    Client = jack_client_open(Name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName), &Status,
                              Server.c_str());
    if (!Client) return;
    Port = jack_port_register(Client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // Port and Store are set before activation, because the callback uses both and may run as soon
    // as the client is active.
    if (!Port || jack_set_process_callback(Client, Process, this) != 0 || jack_activate(Client) != 0) {
        jack_client_close(Client);
        Client = nullptr;
    }
}

JackMidiReader::~JackMidiReader() {
    if (Client) jack_client_close(Client);
}

// Runs on JACK's process thread: reads the cycle's events into the fixed array.
int JackMidiReader::Process(jack_nframes_t N, void *Arg) {
    JackMidiReader &r = *static_cast<JackMidiReader *>(Arg);
    void *Buffer = jack_port_get_buffer(r.Port, N);
    const long long Start = r.Frames.load(std::memory_order_relaxed);
    std::size_t c = r.Count.load(std::memory_order_relaxed);
    const jack_nframes_t Events = jack_midi_get_event_count(Buffer);
    for (jack_nframes_t k = 0; k < Events; ++k) {
        jack_midi_event_t e;
        if (jack_midi_event_get(&e, Buffer, k) != 0) continue;
        // A full array keeps the events it has; the rest are dropped and Overflow stays set.
        if (c == Capacity) {
            r.Overflow.store(true, std::memory_order_relaxed);
            break;
        }
        Event &v = r.Store[c++];
        // e.time is an offset within the cycle: with 512 frames processed before, an event at
        // offset 10 gets frame 522.
        v.Frame = Start + e.time;
        v.Size = e.size;
        // Size keeps the full length while at most three bytes are copied, so NoteOn() and
        // NoteOff() reject longer messages.
        std::memcpy(v.Data, e.buffer, std::min<std::size_t>(e.size, sizeof v.Data));
    }
    // Count goes out before ConnectedCycles, so a thread that sees the new cycle also sees its
    // events.
    r.Count.store(c, std::memory_order_release);
    if (jack_port_connected(r.Port) > 0) r.ConnectedCycles.fetch_add(1, std::memory_order_release);
    r.Frames.store(Start + N, std::memory_order_release);
    return 0;
}

std::string JackMidiReader::Input() const { return Port ? jack_port_name(Port) : ""; }

bool JackMidiReader::Connect(const std::string &Output, double Seconds) {
    if (!Client) return false;
    const std::string In = Input();
    // A port is seen before its client is active, and JACK refuses links to an inactive
    // client's ports: the link is asked for until JACK takes it.
    if (!ChildProcess::Within(Seconds, [&] {
            const int r = jack_connect(Client, Output.c_str(), In.c_str());
            return r == 0 || r == EEXIST;
        }))
        return false;
    // JACK applies a new link in a later cycle: wait until a cycle ran with it.
    const long long Before = ConnectedCycles.load(std::memory_order_acquire);
    return ChildProcess::Within(Seconds, [&] {
        return jack_port_connected_to(Port, Output.c_str()) && ConnectedCycles.load(std::memory_order_acquire) > Before;
    });
}

std::vector<JackMidiReader::Event> JackMidiReader::Events() const {
    const std::size_t n = Count.load(std::memory_order_acquire);
    // Slots below n are never written again, so they can be copied while the callback appends.
    return std::vector<Event>(Store.get(), Store.get() + n);
}

std::vector<JackMidiReader::Event> JackMidiReader::NoteOns() const {
    std::vector<Event> On;
    for (const Event &e : Events())
        if (e.NoteOn()) On.push_back(e);
    return On;
}

bool JackMidiReader::WaitFor(const std::function<bool(const std::vector<Event> &)> &Done, double Seconds) const {
    return ChildProcess::Within(Seconds, [&] { return Done(Events()); });
}

bool JackMidiReader::WaitForCycles(long long N, double Seconds) const {
    // Cycles without a connection do not count, so an unconnected input runs into the time limit
    // and gives false.
    const long long Until = ConnectedCycles.load(std::memory_order_acquire) + N;
    return ChildProcess::Within(Seconds, [&] { return ConnectedCycles.load(std::memory_order_acquire) >= Until; });
}
