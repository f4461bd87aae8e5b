// The LV2 plug-ins' run() in our lilv test host: nanoseconds per sample at 64 and 256
// samples a block for both plug-ins (grown random patterns stepping every 2 ms, a pulse on
// "trigger in" of the CV plug-in now and then), and the longest run() of 256 samples while
// the worker thread pushes four patterns of 16 MB each.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "lv2/gremmelURIs.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {

std::string Grown() {
    srand(7);
    gremmelEngine e;
    e.Clear();
    for (int i = 0; i < 6; ++i) e.Push();
    e.StepTime = 0.002f;
    std::ostringstream Out;
    e.StreamOut(Out);
    return Out.str();
}

// run() alone: the host's output sequences get their room back, as a host does before
// every block, and nothing else happens between blocks.
void Run(benchmark::State &State, const char *Uri) {
    const int n = static_cast<int>(State.range(0));
    LilvHost h(Uri, 48000.0);
    h.RestoreText(Grown());
    h.Run(n);
    auto *MidiOut = reinterpret_cast<LV2_Atom_Sequence *>(h.Ports[1].AtomBuffer.data());
    auto *Notify = reinterpret_cast<LV2_Atom_Sequence *>(h.Ports[2].AtomBuffer.data());
    const uint32_t Room = static_cast<uint32_t>(h.Ports[1].AtomBuffer.size() * 8 - sizeof(LV2_Atom));
    const bool Cv = std::string(Uri) == GREMMEL_URI_CV;
    float *Trigger = Cv ? h.Signal("trigger_in") : nullptr;
    long long Block = 0;
    for (auto _ : State) {
        if (Trigger) {
            // A rising edge every 200 blocks, so the note search runs too.
            Trigger[0] = ++Block % 200 == 0 ? 1.0f : 0.0f;
        }
        MidiOut->atom.size = Room;
        Notify->atom.size = Room;
        lilv_instance_run(h.Instance, static_cast<uint32_t>(n));
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * n);
    // Seconds per sample, printed with an SI prefix ("1.2n" is 1.2 ns).
    State.counters["per_sample"] =
        benchmark::Counter(double(State.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MidiPlugin(benchmark::State &State) { Run(State, GREMMEL_URI_MIDI); }
void CvPlugin(benchmark::State &State) { Run(State, GREMMEL_URI_CV); }

// Real time while the worker works: blocks of 256 samples as often as at 48 kHz, from
// the press of Push until its result is swapped in and the old patterns are freed. Four
// patterns of 8 Mi symbols under the rule 0 -> "00" grow to 16 Mi each.
void RunWhileWorkerPushes(benchmark::State &State) {
    const std::string Zeros(std::size_t(8) << 20, '0');
    const std::string Pattern = "1 " + std::to_string(Zeros.size()) + " " + Zeros + "1\n0 2 00\n\n";
    const std::string Text = "2  0.002 0 0 0 0 23 2 0 0 64 64\n" + Pattern + Pattern + Pattern + Pattern;
    double Longest = 0, Blocks = 0;
    for (auto _ : State) {
        State.PauseTiming();
        LilvHost h(GREMMEL_URI_MIDI, 48000.0, LilvHost::WorkerKind::Thread);
        h.RestoreText(Text);
        h.Run(256);
        State.ResumeTiming();
        h.Set("push", 1.0f);
        // The push, the swap, the release after it and the four patterns sent to the UI.
        int After = 0;
        for (int b = 0; b < 20000 && After < 10; ++b) {
            if (h.Get("generations") == 24.0f && h.Jobs.Empty() && h.Replies.Empty()) ++After;
            h.Run(256);
            Longest = std::max(Longest, h.LastRunMicroseconds);
            ++Blocks;
            // The block's time at 48 kHz, spent spinning: a sleeping thread would measure
            // the system's wake-up, not run().
            const auto Next = std::chrono::steady_clock::now() + std::chrono::microseconds(5333);
            while (std::chrono::steady_clock::now() < Next) {}
        }
        if (h.Get("generations") != 24.0f) State.SkipWithError("the push did not come back");
    }
    State.counters["longest_run_us"] = Longest;
    State.counters["blocks"] = Blocks;
}

}  // namespace

BENCHMARK(MidiPlugin)->Arg(64)->Arg(256);
BENCHMARK(CvPlugin)->Arg(64)->Arg(256);
BENCHMARK(RunWhileWorkerPushes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
