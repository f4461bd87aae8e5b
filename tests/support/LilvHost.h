// A small LV2 host of our own on lilv, for the tests and benchmarks of the gremmel bundle:
// it finds the bundle in the build tree, instantiates one plug-in with urid:map and a
// worker, connects every port to buffers it owns, and runs blocks. MIDI and UI messages
// queued with the Add functions go into "midi_in" of the next block; the events each block
// sent come back in MidiOut and Notify.
//
// It offers the host's log (log:log) unless told not to; the messages it receives are kept.
// The worker is one of three kinds: none (the plug-in runs its commands in run()), queued
// (jobs wait until the caller runs RunWorker, so a test decides when work happens) or a
// thread of its own. Either way replies reach the plug-in after its next run(), as in jalv.
// Scheduling and replying use fixed rings, so the host itself allocates nothing in run().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

struct MidiMessage {
    int64_t Frame;
    std::vector<uint8_t> Bytes;
    bool operator==(const MidiMessage &o) const { return Frame == o.Frame && Bytes == o.Bytes; }
};

class LilvHost {
public:
    enum class WorkerKind { None, Queued, Thread };

    // Uri names the plug-in; MaxBlock is the longest block Run takes; Log offers log:log.
    explicit LilvHost(const std::string &Uri, double Rate = 48000.0, WorkerKind Worker = WorkerKind::Queued,
                      int MaxBlock = 8192, bool Log = true);
    ~LilvHost();
    LilvHost(const LilvHost &) = delete;
    LilvHost &operator=(const LilvHost &) = delete;

    // The process's lilv world, with the bundle of this build loaded.
    static LilvWorld *World();
    static const LilvPlugin *Plugin(const std::string &Uri);
    static LV2_URID Map(const char *Uri);
    static const char *Unmap(LV2_URID Id);

    // One block of n samples: the queued input events go in, replies of the worker come
    // in after run(), as in jalv.
    void Run(int n);
    // Runs the jobs the plug-in scheduled so far (queued worker); returns how many.
    int RunWorker();
    // Queued worker: runs jobs and blocks until none is left and no reply waits, at most
    // Blocks blocks of n samples. False when work was still going on.
    bool Settle(int n = 256, int Blocks = 1000);

    void Set(const std::string &Symbol, float Value);
    float Get(const std::string &Symbol) const;
    // A signal port's buffer (CV ports), MaxBlock samples.
    float *Signal(const std::string &Symbol);

    void AddMidi(int64_t Frame, std::vector<uint8_t> Bytes);
    // One property of an object: key, atom type (Int, Long, Float, Double or Bool), value.
    struct Property {
        LV2_URID Key, Type;
        double Value;
    };
    // An atom:Object, such as the UI's Request (no properties) or a host's time:Position.
    void AddObject(int64_t Frame, LV2_URID Type, std::vector<Property> Properties = {});

    // save() into a map of properties; Text is the patch property's string.
    LV2_State_Status Save(std::string &Text);
    // restore() from a patch property of the given type and bytes (size as given),
    // or from no property at all.
    LV2_State_Status Restore(const std::string &Bytes, LV2_URID Type, bool Present = true);
    LV2_State_Status RestoreText(const std::string &Text);
    // Every property save() stores, by key: its type and bytes; and restore() from such a map.
    using StateMap = std::map<LV2_URID, std::pair<LV2_URID, std::string>>;
    LV2_State_Status SaveAll(StateMap &Values);
    LV2_State_Status RestoreAll(const StateMap &Values);

    // The module's own behaviour through the ports: its chromatic table over every note,
    // stepping at its Speed.
    void PlayAsModule();

    // Saves the instance's state (property and port values) as a state directory that
    // lilv hosts load, such as `jalv -l DIR`; with a Uri it is a preset bundle of that name
    // (for a host that finds presets on its LV2_PATH).
    bool SaveStateDirectory(const std::string &Dir, const std::string &Uri = "");

    void Activate();
    void Deactivate();

    std::vector<MidiMessage> MidiOut;  // the last block's MIDI events
    // The last block's notify objects, each as its otype and its properties by key: ints,
    // longs, floats and bools as numbers, strings in Strings.
    struct Object {
        LV2_URID Type;
        std::map<LV2_URID, double> Numbers;
        std::map<LV2_URID, std::string> Strings;
    };
    std::vector<Object> Notify;

    // What the plug-in wrote to the host's log, in order, with each message's type.
    struct LogEntry {
        LV2_URID Type;
        std::string Text;
    };
    std::vector<LogEntry> Logged() const;

    const LilvPlugin *Plug;
    LilvInstance *Instance = nullptr;
    const LV2_Worker_Interface *Worker = nullptr;
    const LV2_State_Interface *State = nullptr;
    WorkerKind Kind;
    int MaxBlock;
    bool Active = false;
    // When set, *Counting is true exactly while the plug-in's run() or work_response() runs
    // (for a test that counts what they call).
    bool *Counting = nullptr;
    // How long the last block's run() and work_response() calls took together.
    double LastRunMicroseconds = 0;

    struct Port {
        std::string Symbol;
        bool Input = false, Control = false, Atom = false, Signal = false;
        float Value = 0.0f;
        std::vector<float> Samples;
        std::vector<uint64_t> AtomBuffer;  // 8-byte aligned
    };
    std::vector<Port> Ports;

    // Fixed rings of messages between run() and the worker.
    struct Ring {
        static constexpr int Slots = 64, SlotBytes = 64;
        struct Slot {
            uint32_t Size;
            uint8_t Data[SlotBytes];
        } Items[Slots];
        std::atomic<unsigned> Head{0}, Tail{0};
        bool Put(uint32_t Size, const void *Data);
        bool Take(Slot &Out);
        bool Empty() const { return Head.load() == Tail.load(); }
    };
    Ring Jobs, Replies;

private:
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> PendingMidi;
    struct PendingObject {
        int64_t Frame;
        LV2_URID Type;
        std::vector<Property> Properties;
    };
    std::vector<PendingObject> PendingObjects;
    LV2_Worker_Schedule Schedule;
    LV2_Feature MapFeature, ScheduleFeature, LogFeature;
    LV2_Log_Log LogData;
    mutable std::mutex LogLock;
    std::vector<LogEntry> LogEntries;
    static int LogPrintf(LV2_Log_Handle h, LV2_URID Type, const char *Format, ...);
    static int LogVprintf(LV2_Log_Handle h, LV2_URID Type, const char *Format, va_list Args);
    std::thread WorkerThread;
    std::mutex WorkerLock;
    std::condition_variable WorkerWake;
    bool Stopping = false;

    int PortIndex(const std::string &Symbol) const;
    void FillInput();
    void ReadOutputs();
    void DoJob(const Ring::Slot &s);
};
