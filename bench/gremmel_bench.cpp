// The module's hot paths: Execute per sample at three block sizes (with a rising trigger
// every block, so the note search runs too), the engine's block as the LV2 MIDI plug-in
// drives it (buffers filled, or from change to change), the event-loop pass that ends
// every block on its own, and Push on four patterns of 16 MB each.
#include <cstdlib>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <benchmark/benchmark.h>

#include "audio/Sample.h"
#include "framework/TavrinPlugin.h"
#include "module/gremmel.h"
#include "module/gremmelEngine.h"

namespace {

HostInfo MakeHost(int BufferSize) {
    HostInfo h;
    h.BufferSize = BufferSize;
    h.Reserved1 = h.Reserved2 = 0;
    h.SampleRate = 44100;
    h.Reserved3 = 1;
    h.Reserved4 = 100;
    return h;
}

// A busy pattern: notes, rests, pointer moves and the incoming note, stepping every few samples.
void Execute(benchmark::State &State) {
    const int n = static_cast<int>(State.range(0));
    HostInfo Host = MakeHost(n);
    gremmel m;
    m.Initialise(&Host);
    Sample NoteIn(n), TriggerIn(n);
    for (int i = 0; i < n; ++i) NoteIn.Set(i, -0.9f);
    for (int i = 0; i < n && i < 4; ++i) TriggerIn.Set(i, 1.0f);
    m.SetInput(0, &NoteIn);
    m.SetInput(1, &TriggerIn);
    m.Patterns[0].CurrentString = "O+.o-O.!o++O.-o..O+o";
    m.StepTime = 0.0001f;
    for (auto _ : State) {
        m.Execute();
        benchmark::DoNotOptimize(m.Outputs[0]->Data);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * n);
    State.counters["ns_per_sample"] =
        benchmark::Counter(double(State.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Execute)->Arg(64)->Arg(256)->Arg(4096);

// The engine as the LV2 MIDI plug-in drives it, 256 samples a block at 48 kHz, grown random
// rules stepping every 2 ms or every half second (the default): Run filling two scratch
// buffers (which the plug-in then scans for note changes), or Advance going from one output
// change to the next.
void EngineBlock(benchmark::State &State, bool Events) {
    constexpr int n = 256;
    srand(7);
    gremmelEngine e;
    HostInfo Host = MakeHost(n);
    Host.SampleRate = 48000;
    e.Initialise(&Host);
    e.Clear();
    for (int i = 0; i < 6; ++i) e.Push();
    e.StepTime = static_cast<float>(State.range(0)) / 1000.0f;
    std::vector<float> Note(n), Trigger(n);
    long long Changes = 0;
    for (auto _ : State) {
        if (Events) {
            for (int i = 0; i < n; ++Changes) i += e.Advance(n - i);
        } else {
            e.Run(nullptr, nullptr, Note.data(), Trigger.data(), n);
            benchmark::DoNotOptimize(Note.data());
            benchmark::DoNotOptimize(Trigger.data());
        }
        benchmark::ClobberMemory();
    }
    State.counters["ns_per_sample"] =
        benchmark::Counter(double(State.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (Events) State.counters["stops_per_block"] = double(Changes) / double(State.iterations());
}
void EngineRunIntoBuffers(benchmark::State &State) { EngineBlock(State, false); }
void EngineAdvance(benchmark::State &State) { EngineBlock(State, true); }
BENCHMARK(EngineRunIntoBuffers)->ArgName("step_ms")->Arg(2)->Arg(500);
BENCHMARK(EngineAdvance)->ArgName("step_ms")->Arg(2)->Arg(500);

// The pass Execute ends with, alone: what a block costs beyond its samples.
void EventLoopPass(benchmark::State &State) {
    for (auto _ : State) benchmark::DoNotOptimize(Fl::check());
}
BENCHMARK(EventLoopPass);

void Push(benchmark::State &State) {
    const std::string::size_type Size = 16u << 20;
    gremmel m;
    // Each digit rewrites to the next digit, so every Push keeps the strings at 16 MB and
    // each iteration does the same work.
    const std::string Cycle = "0.+1O-2o.3!.4+5.O6-7.o8+9";
    for (LSys &p : m.Patterns) {
        p.Kill();
        for (int d = 0; d < 10; ++d)
            p.AddRule(static_cast<char>('0' + d), std::string(1, static_cast<char>('0' + (d + 1) % 10)));
        p.CurrentString.clear();
        p.CurrentString.reserve(Size);
        while (p.CurrentString.size() < Size) p.CurrentString += Cycle;
        p.CurrentString.resize(Size);
    }
    for (auto _ : State) {
        m.Push();
        benchmark::DoNotOptimize(m.Patterns[3].CurrentString.data());
    }
    State.SetBytesProcessed(State.iterations() * int64_t(4 * Size));
}
BENCHMARK(Push)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
