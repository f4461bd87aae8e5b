/*
 * Hosts one LV2 plug-in through lilv with no audio system, so the caller decides when blocks and
 * state calls happen. The constructor instantiates the plug-in, connects its ports to buffers and
 * activates it. Run turns queued MIDI and objects into atom input, runs one block, hands worker
 * replies back and decodes the atom outputs into MidiOut and Notify. Work requests pass through
 * Jobs to RunWorker, on the caller's thread or a background one, and answers return through
 * Replies. The state methods exchange key and value maps with the plug-in, and one URI map serves
 * the whole process.
 */
#include "support/LilvHost.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

namespace {

// An id is the index of its URI in Uris. Slot 0 is filled from the start because LV2 reserves 0 as
// no id, so the first URI mapped gets 1.
struct UridMap {
    std::mutex Lock;
    std::unordered_map<std::string, LV2_URID> Ids;
    std::vector<std::string> Uris{""};
};

// One table for all hosts, so ids in a state saved from one instance still hold when another
// restores it.
UridMap &Urids() {
    static UridMap m;
    return m;
}

LV2_URID MapUri(LV2_URID_Map_Handle, const char *Uri) { return LilvHost::Map(Uri); }

LV2_URID_Map MapData{nullptr, MapUri};

const char *UnmapUri(LV2_URID_Unmap_Handle, LV2_URID Id) { return LilvHost::Unmap(Id); }

LV2_URID_Unmap UnmapData{nullptr, UnmapUri};

// Called by lilv while it builds a state, once for a port symbol. The pointer leads into the
// host's own Port, so nothing has to be freed; a symbol that is no control input gives null with
// size and type 0.
const void *PortValue(const char *Symbol, void *Data, uint32_t *Size, uint32_t *Type) {
    auto *Host = static_cast<LilvHost *>(Data);
    for (const LilvHost::Port &p : Host->Ports)
        if (p.Control && p.Input && p.Symbol == Symbol) {
            *Size = sizeof(float);
            *Type = LilvHost::Map(LV2_ATOM__Float);
            return &p.Value;
        }
    *Size = *Type = 0;
    return nullptr;
}

struct StateStore {
    LilvHost::StateMap Values;
};

// Copies the bytes, so the plug-in may release its value after the call. A key stored twice keeps
// the later value.
LV2_State_Status StoreValue(LV2_State_Handle h, uint32_t Key, const void *Value, size_t Size, uint32_t Type, uint32_t) {
    static_cast<StateStore *>(h)->Values[Key] = {Type, std::string(static_cast<const char *>(Value), Size)};
    return LV2_STATE_SUCCESS;
}

// The returned pointer leads into the map's string, so it holds as long as the StateStore, which
// outlives the restore call. An unknown key gives null and leaves the outputs untouched.
const void *RetrieveValue(LV2_State_Handle h, uint32_t Key, size_t *Size, uint32_t *Type, uint32_t *Flags) {
    auto &v = static_cast<StateStore *>(h)->Values;
    auto i = v.find(Key);
    if (i == v.end()) return nullptr;
    *Size = i->second.second.size();
    *Type = i->second.first;
    *Flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return i->second.second.data();
}

// The plug-in calls this from run(), so the job is only copied into the ring here; RunWorker does
// it later.
LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle h, uint32_t Size, const void *Data) {
    auto *Host = static_cast<LilvHost *>(h);
    if (!Host->Jobs.Put(Size, Data)) return LV2_WORKER_ERR_NO_SPACE;
    return LV2_WORKER_SUCCESS;
}

// Called from within work(). The reply waits in the ring until Run hands it to work_response.
LV2_Worker_Status Respond(LV2_Worker_Respond_Handle h, uint32_t Size, const void *Data) {
    auto *Host = static_cast<LilvHost *>(h);
    return Host->Replies.Put(Size, Data) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

}  // namespace

// Relies on one thread putting and one taking at a time. Head and Tail count on without being
// reset and pick a slot by remainder, so Head minus Tail is the number queued: 0 is empty, Slots
// is full. An item larger than a slot is refused, not cut.
bool LilvHost::Ring::Put(uint32_t Size, const void *Data) {
    const unsigned h = Head.load(std::memory_order_relaxed);
    if (Size > SlotBytes || h - Tail.load(std::memory_order_acquire) == Slots) return false;
    Slot &s = Items[h % Slots];
    s.Size = Size;
    std::memcpy(s.Data, Data, Size);
    // Published after the copy, so Take cannot see a half-written slot.
    Head.store(h + 1, std::memory_order_release);
    return true;
}

bool LilvHost::Ring::Take(Slot &Out) {
    const unsigned t = Tail.load(std::memory_order_relaxed);
    if (t == Head.load(std::memory_order_acquire)) return false;
    // The slot is copied out before Tail moves, as Put may fill it again straight after.
    Out = Items[t % Slots];
    Tail.store(t + 1, std::memory_order_release);
    return true;
}

// Loaded on the first call and kept until the process ends, so the plug-in pointers it gives out
// stay valid from host to host. The path is set before loading, which is when it takes effect.
LilvWorld *LilvHost::World() {
    static LilvWorld *w = [] {
        // Only this build's bundle: an installed copy must not stand in for it.
        setenv("LV2_PATH", GREMMEL_LV2_DIR, 1);
        LilvWorld *World = lilv_world_new();
        lilv_world_load_all(World);
        return World;
    }();
    return w;
}

// Gives null for an unknown URI, which the constructor turns into an exception. The plug-in
// belongs to the world, so just the lookup node is freed.
const LilvPlugin *LilvHost::Plugin(const std::string &Uri) {
    LilvWorld *w = World();
    LilvNode *u = lilv_new_uri(w, Uri.c_str());
    const LilvPlugin *p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w), u);
    lilv_node_free(u);
    return p;
}

// Ids follow the order of first use, and a known URI gets its old id back. The lock is needed
// because a plug-in's worker may map while another thread does.
LV2_URID LilvHost::Map(const char *Uri) {
    UridMap &m = Urids();
    std::lock_guard<std::mutex> g(m.Lock);
    auto i = m.Ids.find(Uri);
    if (i != m.Ids.end()) return i->second;
    // Taken before the push: with slot 0 alone in the table the size is 1, and that is where the
    // new URI lands.
    const LV2_URID Id = static_cast<LV2_URID>(m.Uris.size());
    m.Uris.push_back(Uri);
    m.Ids.emplace(Uri, Id);
    return Id;
}

const char *LilvHost::Unmap(LV2_URID Id) {
    UridMap &m = Urids();
    std::lock_guard<std::mutex> g(m.Lock);
    return Id < m.Uris.size() ? m.Uris[Id].c_str() : nullptr;
}

LilvHost::LilvHost(const std::string &Uri, double Rate, WorkerKind Worker_, int MaxBlock_, bool Log)
    : Plug(Plugin(Uri)), Kind(Worker_), MaxBlock(MaxBlock_) {
    if (!Plug) throw std::runtime_error("no plug-in " + Uri + " under " GREMMEL_LV2_DIR);
    LilvWorld *w = World();
    // The feature data lives in the host, not on the stack, because the plug-in may use it as long
    // as the instance exists.
    MapFeature = {LV2_URID__map, &MapData};
    Schedule = {this, ScheduleWork};
    ScheduleFeature = {LV2_WORKER__schedule, &Schedule};
    LogData = {this, LogPrintf, LogVprintf};
    LogFeature = {LV2_LOG__log, &LogData};
    // Room for three features and the closing null. With no worker but with logging the list is
    // map, log, null.
    const LV2_Feature *Features[4] = {&MapFeature};
    int f = 1;
    if (Kind != WorkerKind::None) Features[f++] = &ScheduleFeature;
    if (Log) Features[f++] = &LogFeature;
    Features[f] = nullptr;
    Instance = lilv_plugin_instantiate(Plug, Rate, Features);
    if (!Instance) throw std::runtime_error("cannot instantiate " + Uri);
    // Null when the plug-in has no worker interface; Run and RunWorker test for that.
    Worker =
        static_cast<const LV2_Worker_Interface *>(lilv_instance_get_extension_data(Instance, LV2_WORKER__interface));
    State = static_cast<const LV2_State_Interface *>(lilv_instance_get_extension_data(Instance, LV2_STATE__interface));

    LilvNode *InputClass = lilv_new_uri(w, LV2_CORE__InputPort);
    LilvNode *ControlClass = lilv_new_uri(w, LV2_CORE__ControlPort);
    LilvNode *CvClass = lilv_new_uri(w, LV2_CORE__CVPort);
    LilvNode *AudioClass = lilv_new_uri(w, LV2_CORE__AudioPort);
    LilvNode *AtomClass = lilv_new_uri(w, LV2_ATOM__AtomPort);
    const uint32_t Count = lilv_plugin_get_num_ports(Plug);
    // Sized once, before any port is connected: the plug-in keeps pointers into these elements,
    // and a later resize could move them.
    Ports.resize(Count);
    std::vector<float> Defaults(Count, 0.0f);
    lilv_plugin_get_port_ranges_float(Plug, nullptr, nullptr, Defaults.data());
    for (uint32_t i = 0; i < Count; ++i) {
        const LilvPort *lp = lilv_plugin_get_port_by_index(Plug, i);
        Port &p = Ports[i];
        p.Symbol = lilv_node_as_string(lilv_port_get_symbol(Plug, lp));
        p.Input = lilv_port_is_a(Plug, lp, InputClass);
        p.Control = lilv_port_is_a(Plug, lp, ControlClass);
        p.Atom = lilv_port_is_a(Plug, lp, AtomClass);
        p.Signal = lilv_port_is_a(Plug, lp, CvClass) || lilv_port_is_a(Plug, lp, AudioClass);
        if (p.Control) {
            // lilv gives NaN for a port without a default; such a control starts at 0.
            p.Value = std::isnan(Defaults[i]) ? 0.0f : Defaults[i];
            lilv_instance_connect_port(Instance, i, &p.Value);
        } else if (p.Atom) {
            // 32768 elements, which FillInput counts as 8 bytes each, so 262144 bytes again. Atoms
            // need that 8-byte alignment.
            p.AtomBuffer.assign(262144 / 8, 0);
            lilv_instance_connect_port(Instance, i, p.AtomBuffer.data());
        } else if (p.Signal) {
            // Holds MaxBlock samples, which is why Run refuses a longer block.
            p.Samples.assign(static_cast<std::size_t>(MaxBlock), 0.0f);
            lilv_instance_connect_port(Instance, i, p.Samples.data());
        }
    }
    for (LilvNode *n : {InputClass, ControlClass, CvClass, AudioClass, AtomClass}) lilv_node_free(n);
    if (Kind == WorkerKind::Thread)
        WorkerThread = std::thread([this] {
            std::unique_lock<std::mutex> g(WorkerLock);
            while (!Stopping) {
                // ScheduleWork does not signal, so the thread looks for jobs about every
                // millisecond; the notify in the destructor just shortens the last wait.
                WorkerWake.wait_for(g, std::chrono::milliseconds(1));
                // Unlocked while jobs run, so the destructor can set Stopping without waiting for
                // a long one.
                g.unlock();
                RunWorker();
                g.lock();
            }
        });
    Activate();
}

LilvHost::~LilvHost() {
    if (WorkerThread.joinable()) {
        {
            std::lock_guard<std::mutex> g(WorkerLock);
            Stopping = true;
        }
        WorkerWake.notify_one();
        // After the join no other thread takes from Jobs, so the rest can be drained here, while
        // the instance still exists.
        WorkerThread.join();
    }
    // Jobs still queued may hold memory the plug-in hands its worker to free.
    RunWorker();
    // A test may have deactivated the plug-in itself, and it must not be deactivated twice.
    if (Active) Deactivate();
    lilv_instance_free(Instance);
}

int LilvHost::LogPrintf(LV2_Log_Handle h, LV2_URID Type, const char *Format, ...) {
    va_list Args;
    va_start(Args, Format);
    const int n = LogVprintf(h, Type, Format, Args);
    va_end(Args);
    return n;
}

// A message is cut to 1023 characters, yet the return value is its full length: one of 1500 stores
// 1023 and returns 1500. The lock lets run() and the worker thread log at the same time.
int LilvHost::LogVprintf(LV2_Log_Handle h, LV2_URID Type, const char *Format, va_list Args) {
    char Text[1024];
    const int n = std::vsnprintf(Text, sizeof Text, Format, Args);
    auto *Host = static_cast<LilvHost *>(h);
    std::lock_guard<std::mutex> g(Host->LogLock);
    Host->LogEntries.push_back({Type, Text});
    return n;
}

std::vector<LilvHost::LogEntry> LilvHost::Logged() const {
    std::lock_guard<std::mutex> g(LogLock);
    return LogEntries;
}

void LilvHost::Activate() {
    lilv_instance_activate(Instance);
    Active = true;
}

void LilvHost::Deactivate() {
    lilv_instance_deactivate(Instance);
    Active = false;
}

// Throws on an unknown symbol, so a mistyped name in Set, Get or Signal fails the test instead of
// touching another port.
int LilvHost::PortIndex(const std::string &Symbol) const {
    for (std::size_t i = 0; i < Ports.size(); ++i)
        if (Ports[i].Symbol == Symbol) return static_cast<int>(i);
    throw std::runtime_error("no port " + Symbol);
}

// The plug-in's port is connected to this Value, so the next run() sees the change without another
// call.
void LilvHost::Set(const std::string &Symbol, float Value) { Ports[PortIndex(Symbol)].Value = Value; }

float LilvHost::Get(const std::string &Symbol) const { return Ports[PortIndex(Symbol)].Value; }

// Filled before Run for an input, read after it for an output. Only CV and audio ports have
// samples here.
float *LilvHost::Signal(const std::string &Symbol) { return Ports[PortIndex(Symbol)].Samples.data(); }

// Frame counts from the start of the next block. Add events in rising order: FillInput merges the
// two queues but does not sort them.
void LilvHost::AddMidi(int64_t Frame, std::vector<uint8_t> Bytes) { PendingMidi.emplace_back(Frame, std::move(Bytes)); }

void LilvHost::AddObject(int64_t Frame, LV2_URID Type, std::vector<Property> Properties) {
    PendingObjects.push_back({Frame, Type, std::move(Properties)});
}

// Prepares the atom ports for one block. Every atom input gets the whole of both queues, so they
// are emptied only after the loop over the ports.
void LilvHost::FillInput() {
    for (Port &p : Ports) {
        if (!p.Atom) continue;
        auto *Seq = reinterpret_cast<LV2_Atom_Sequence *>(p.AtomBuffer.data());
        const uint32_t Capacity = static_cast<uint32_t>(p.AtomBuffer.size() * 8);
        if (!p.Input) {
            // An output: the plug-in finds the room it may fill in its size.
            Seq->atom.size = Capacity - sizeof(LV2_Atom);
            // No mapped URI has id 0, so if the plug-in writes no sequence, ReadOutputs skips the
            // port and does not read the last block's events again.
            Seq->atom.type = 0;
            continue;
        }
        LV2_Atom_Forge f;
        lv2_atom_forge_init(&f, &MapData);
        lv2_atom_forge_set_buffer(&f, reinterpret_cast<uint8_t *>(Seq), Capacity);
        LV2_Atom_Forge_Frame Frame;
        // Unit 0 means that time stamps are in frames.
        lv2_atom_forge_sequence_head(&f, &Frame, 0);
        // In time order, MIDI first at equal times.
        std::size_t m = 0, o = 0;
        while (m < PendingMidi.size() || o < PendingObjects.size()) {
            // MIDI at 0 and 64 with objects at 0 and 32 comes out as MIDI 0, object 0, object 32,
            // MIDI 64.
            const bool TakeMidi = o == PendingObjects.size() ||
                                  (m < PendingMidi.size() && PendingMidi[m].first <= PendingObjects[o].Frame);
            if (TakeMidi) {
                auto &e = PendingMidi[m++];
                lv2_atom_forge_frame_time(&f, e.first);
                // The size is that of the bare message; the write then pads to 8 bytes. A
                // three-byte note takes 8 for time, 8 for the header and 8 for the padded body, 24
                // in all.
                lv2_atom_forge_atom(&f, static_cast<uint32_t>(e.second.size()), Map(LV2_MIDI__MidiEvent));
                lv2_atom_forge_write(&f, e.second.data(), static_cast<uint32_t>(e.second.size()));
            } else {
                auto &e = PendingObjects[o++];
                LV2_Atom_Forge_Frame Obj;
                lv2_atom_forge_frame_time(&f, e.Frame);
                lv2_atom_forge_object(&f, &Obj, 0, e.Type);
                for (const Property &p : e.Properties) {
                    lv2_atom_forge_key(&f, p.Key);
                    // The number is converted to the type asked for: 2.7 as Int is written as 2,
                    // and as Bool anything but 0 is true. A type not tested for here goes out as
                    // Float.
                    if (p.Type == Map(LV2_ATOM__Int))
                        lv2_atom_forge_int(&f, static_cast<int32_t>(p.Value));
                    else if (p.Type == Map(LV2_ATOM__Long))
                        lv2_atom_forge_long(&f, static_cast<int64_t>(p.Value));
                    else if (p.Type == Map(LV2_ATOM__Double))
                        lv2_atom_forge_double(&f, p.Value);
                    else if (p.Type == Map(LV2_ATOM__Bool))
                        lv2_atom_forge_bool(&f, p.Value != 0.0);
                    else
                        lv2_atom_forge_float(&f, static_cast<float>(p.Value));
                }
                // Closes the object before the next event; left open, it would count the following
                // events in its own size.
                lv2_atom_forge_pop(&f, &Obj);
            }
        }
        lv2_atom_forge_pop(&f, &Frame);
    }
    PendingMidi.clear();
    PendingObjects.clear();
}

// Replaces the last block's results. Everything is copied out, since the next FillInput reuses the
// port buffers.
void LilvHost::ReadOutputs() {
    MidiOut.clear();
    Notify.clear();
    const LV2_URID MidiType = Map(LV2_MIDI__MidiEvent);
    const LV2_URID ObjectType = Map(LV2_ATOM__Object);
    // Looked up once, ahead of the loops, as each Map call takes the lock and searches the table.
    const LV2_URID Int = Map(LV2_ATOM__Int), Long = Map(LV2_ATOM__Long), Float = Map(LV2_ATOM__Float),
                   Bool = Map(LV2_ATOM__Bool), String = Map(LV2_ATOM__String);
    for (Port &p : Ports) {
        if (!p.Atom || p.Input) continue;
        const auto *Seq = reinterpret_cast<const LV2_Atom_Sequence *>(p.AtomBuffer.data());
        if (Seq->atom.type != Map(LV2_ATOM__Sequence)) continue;
        LV2_ATOM_SEQUENCE_FOREACH (Seq, e) {
            if (e->body.type == MidiType) {
                // The message bytes lie directly behind the event's header.
                const auto *b = reinterpret_cast<const uint8_t *>(e + 1);
                MidiOut.push_back({e->time.frames, std::vector<uint8_t>(b, b + e->body.size)});
            } else if (e->body.type == ObjectType) {
                const auto *o = reinterpret_cast<const LV2_Atom_Object *>(&e->body);
                Object Out{o->body.otype, {}, {}};
                LV2_ATOM_OBJECT_FOREACH (o, prop) {
                    const LV2_Atom &v = prop->value;
                    // Numbers of four types end up in one map, text in another; a property of some
                    // other type is left out, and a repeated key keeps its last value.
                    if (v.type == Int) Out.Numbers[prop->key] = reinterpret_cast<const LV2_Atom_Int &>(v).body;
                    // A double holds whole numbers exactly up to 2^53; a larger Long may come back
                    // rounded.
                    if (v.type == Long)
                        Out.Numbers[prop->key] = double(reinterpret_cast<const LV2_Atom_Long &>(v).body);
                    if (v.type == Float) Out.Numbers[prop->key] = reinterpret_cast<const LV2_Atom_Float &>(v).body;
                    if (v.type == Bool) Out.Numbers[prop->key] = reinterpret_cast<const LV2_Atom_Bool &>(v).body;
                    if (v.type == String)
                        Out.Strings[prop->key] = std::string(static_cast<const char *>(LV2_ATOM_BODY_CONST(&v)));
                }
                Notify.push_back(std::move(Out));
            }
        }
    }
}

// One block, in a fixed order: input, run(), worker replies, end_run(), output. The length is
// checked first, so a refused block leaves the queued events in place.
void LilvHost::Run(int n) {
    if (n > MaxBlock) throw std::runtime_error("block longer than the host's buffers");
    FillInput();
    Ring::Slot s;
    // Set just around the plug-in's own calls and the taking of replies, so the allocations in
    // FillInput and ReadOutputs fall outside.
    if (Counting) *Counting = true;
    const auto Start = std::chrono::steady_clock::now();
    lilv_instance_run(Instance, static_cast<uint32_t>(n));
    while (Worker && Replies.Take(s)) Worker->work_response(lilv_instance_get_handle(Instance), s.Size, s.Data);
    // LV2 wants end_run() after the block's responses; a plug-in may leave it null.
    if (Worker && Worker->end_run) Worker->end_run(lilv_instance_get_handle(Instance));
    LastRunMicroseconds = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count();
    if (Counting) *Counting = false;
    ReadOutputs();
}

void LilvHost::DoJob(const Ring::Slot &s) {
    Worker->work(lilv_instance_get_handle(Instance), Respond, this, s.Size, s.Data);
}

// Does the queued jobs on the calling thread until the ring is empty, including those added
// meanwhile, and returns how many it did. Without a worker interface it returns 0.
int LilvHost::RunWorker() {
    int Done = 0;
    Ring::Slot s;
    while (Worker && Jobs.Take(s)) {
        DoJob(s);
        ++Done;
    }
    return Done;
}

// Alternates worker and block until nothing is pending, or gives false after Blocks rounds.
bool LilvHost::Settle(int n, int Blocks) {
    // Quiet for two blocks: a reply delivered after one run() starts the next queued
    // command only in the run() after it.
    int Quiet = 0;
    for (int b = 0; b < Blocks; ++b) {
        RunWorker();
        Run(n);
        // If round 1 queues a job, Quiet is 0; round 2 does it and delivers the reply, so Quiet is
        // 1; round 3 brings 2 and ends the wait. Fewer than two rounds cannot succeed.
        Quiet = Jobs.Empty() && Replies.Empty() ? Quiet + 1 : 0;
        if (Quiet == 2) return true;
    }
    return false;
}

// Fetches the patch text alone. Text is left as it was when the property is missing or not a
// string.
LV2_State_Status LilvHost::Save(std::string &Text) {
    StateStore Store;
    const LV2_State_Status s = State->save(lilv_instance_get_handle(Instance), StoreValue, &Store, 0, nullptr);
    auto i = Store.Values.find(Map("urn:gremmel#patch"));
    // A plug-in that reports success without storing a patch counts as failed here; an error of
    // its own is passed on unchanged.
    if (i == Store.Values.end()) return s == LV2_STATE_SUCCESS ? LV2_STATE_ERR_NO_PROPERTY : s;
    if (i->second.first != Map(LV2_ATOM__String)) return LV2_STATE_ERR_BAD_TYPE;
    // For the patch abc the plug-in stores 4 bytes and Text gets 3.
    const std::string &v = i->second.second;
    // The string's size counts its terminating null.
    Text = v.empty() ? v : v.substr(0, v.size() - 1);
    return s;
}

// Values is replaced by whatever was stored, even when the status is an error.
LV2_State_Status LilvHost::SaveAll(StateMap &Values) {
    StateStore Store;
    const LV2_State_Status s = State->save(lilv_instance_get_handle(Instance), StoreValue, &Store, 0, nullptr);
    Values = std::move(Store.Values);
    return s;
}

// Works on a copy, so the caller's map stays as it is. Its keys are ids from Map and mean nothing
// in another process.
LV2_State_Status LilvHost::RestoreAll(const StateMap &Values) {
    StateStore Store{Values};
    return State->restore(lilv_instance_get_handle(Instance), RetrieveValue, &Store, 0, nullptr);
}

// Needs a plug-in with all five symbols, as Set throws at the first one missing.
void LilvHost::PlayAsModule() {
    for (const auto &[Symbol, Value] : {std::pair<const char *, float>{"scale", 0.0f},
                                        {"root", 0.0f},
                                        {"low", 0.0f},
                                        {"high", 127.0f},
                                        {"pace", 1.0f}})
        Set(Symbol, Value);
}

// Bytes and Type go in as given, so a test can offer a wrong type or a string without its null.
// With Present false the plug-in's lookup of the patch finds nothing.
LV2_State_Status LilvHost::Restore(const std::string &Bytes, LV2_URID Type, bool Present) {
    StateStore Store;
    if (Present) Store.Values[Map("urn:gremmel#patch")] = {Type, Bytes};
    return State->restore(lilv_instance_get_handle(Instance), RetrieveValue, &Store, 0, nullptr);
}

// The counterpart of Save: the size takes in the terminating null, so abc goes in as 4 bytes.
LV2_State_Status LilvHost::RestoreText(const std::string &Text) {
    return Restore(std::string(Text.c_str(), Text.size() + 1), Map(LV2_ATOM__String));
}

// Writes the state as lilv does for a preset: control inputs come through PortValue, the rest from
// the plug-in's own save. An empty Uri saves without a label and passes lilv no URI.
bool LilvHost::SaveStateDirectory(const std::string &Dir, const std::string &Uri) {
    const LV2_Feature *Features[] = {&MapFeature, nullptr};
    LilvState *s = lilv_state_new_from_instance(Plug, Instance, &MapData, nullptr, nullptr, nullptr, nullptr, PortValue,
                                                this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, Features);
    if (!s) return false;
    if (!Uri.empty()) lilv_state_set_label(s, "gremmel test preset");
    const int Status = lilv_state_save(World(), &MapData, &UnmapData, s, Uri.empty() ? nullptr : Uri.c_str(),
                                       Dir.c_str(), "state.ttl");
    lilv_state_free(s);
    return Status == 0;
}
