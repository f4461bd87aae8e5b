// A JACK client of the test's own with one MIDI input: it keeps every event that reaches the
// input, with the frame it came at, in memory, so a test asserts on events rather than on a
// tool's text that may not have arrived yet. Frames count what this client has processed, so
// the gaps between events are the sender's own pace, whatever the load on the machine.
// The process callback alone writes the event array and publishes its count (release); the
// test thread reads the published part only, so nothing is locked and nothing is allocated
// in the callback. The client is closed before the reader's memory goes.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JackMidiReader {
public:
    struct Event {
        long long Frame = 0;
        std::size_t Size = 0;
        unsigned char Data[3] = {0, 0, 0};  // the first bytes of the message

        bool NoteOn() const { return Size == 3 && (Data[0] & 0xf0) == 0x90 && Data[2] > 0; }
        bool NoteOff() const {
            return Size == 3 && ((Data[0] & 0xf0) == 0x80 || ((Data[0] & 0xf0) == 0x90 && Data[2] == 0));
        }
    };

    // Opens a client named Name (or a name JACK makes from it) on the server Server.
    JackMidiReader(const std::string &Server, const std::string &Name = "reader");
    ~JackMidiReader();
    JackMidiReader(const JackMidiReader &) = delete;
    JackMidiReader &operator=(const JackMidiReader &) = delete;

    bool Ready() const { return Client != nullptr; }
    // The full name of the input port.
    std::string Input() const;
    // Connects the output port Output to the input and waits until JACK has made the link.
    bool Connect(const std::string &Output, double Seconds = 10.0);

    std::vector<Event> Events() const;
    std::vector<Event> NoteOns() const;
    // Waits at most Seconds until Done holds for the events received so far.
    bool WaitFor(const std::function<bool(const std::vector<Event> &)> &Done, double Seconds = 10.0) const;
    // Waits at most Seconds until N more cycles ran with the input connected: a sender
    // upstream has run as often, so what it played by then has arrived.
    bool WaitForCycles(long long N, double Seconds = 10.0) const;

    static constexpr std::size_t Capacity = 1 << 16;

    jack_client_t *Client = nullptr;
    jack_port_t *Port = nullptr;
    std::unique_ptr<Event[]> Store;
    std::atomic<std::size_t> Count{0};
    std::atomic<long long> Frames{0}, ConnectedCycles{0};
    std::atomic<bool> Overflow{false};

private:
    static int Process(jack_nframes_t Frames, void *Reader);
};
