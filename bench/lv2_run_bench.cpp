// The LV2 plug-ins' run() in our lilv test host: nanoseconds per sample at 64 and 256
// samples a block for both plug-ins playing a pattern (grown random rules stepping every
// 2 ms, a pulse on "trigger in" of the CV plug-in now and then), and the longest run() of
// 256 samples while the worker thread pushes four patterns of 16 MB each. The plug-ins at
// their defaults in lilv's own lv2bench: scripts/lv2bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "lv2/shared/gremmelURIs.h"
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

// A playing pattern: run() alone, a step every 2 ms at 48 kHz through grown random rules.
// The host's output sequences get their room back, as a host does before every block, and
// nothing else happens between blocks. The notes the pattern plays are counted before the
// timing, so a pattern that fell silent shows.
void Playing(benchmark::State &State, const char *Uri) {
    const int n = static_cast<int>(State.range(0));
    LilvHost h(Uri, 48000.0);
    // At the module's own pace ("Speed"), so the patch's 2 ms step time is the one played.
    h.PlayAsModule();
    h.RestoreText(Grown());
    const bool Cv = std::string(Uri) == GREMMEL_URI_CV;
    float *Trigger = Cv ? h.Signal("trigger_in") : nullptr;
    const float *TriggerOut = Cv ? h.Signal("trigger_out") : nullptr;
    long long Notes = 0;
    const int Counted = 48000 * 2 / n;  // two seconds
    for (int b = 0; b < Counted; ++b) {
        h.Run(n);
        if (!Cv) {
            for (const MidiMessage &m : h.MidiOut) Notes += (m.Bytes[0] & 0xF0) == 0x90;
        } else {
            for (int i = 1; i < n; ++i) Notes += TriggerOut[i] >= 0.01f && TriggerOut[i - 1] < 0.01f;
        }
    }
    if (Notes == 0) State.SkipWithError("the pattern plays no notes");
    auto *MidiOut = reinterpret_cast<LV2_Atom_Sequence *>(h.Ports[1].AtomBuffer.data());
    auto *Notify = reinterpret_cast<LV2_Atom_Sequence *>(h.Ports[2].AtomBuffer.data());
    const uint32_t Room = static_cast<uint32_t>(h.Ports[1].AtomBuffer.size() * 8 - sizeof(LV2_Atom));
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
    State.counters["notes_per_s"] = double(Notes) / 2.0;
}

void PlayingMidi(benchmark::State &State) { Playing(State, GREMMEL_URI_MIDI); }
void PlayingCv(benchmark::State &State) { Playing(State, GREMMEL_URI_CV); }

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

BENCHMARK(PlayingMidi)->Arg(64)->Arg(256);
BENCHMARK(PlayingCv)->Arg(64)->Arg(256);
BENCHMARK(RunWhileWorkerPushes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
