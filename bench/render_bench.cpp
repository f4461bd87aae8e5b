// How fast the exports take a ten-minute render at 44.1 kHz: a busy synthetic pattern
// (a step every 50 ms, notes, rests and pitch changes under a held trigger) fed in
// blocks of 256 samples. "realtime" is the seconds of audio per second of work; the
// files go to a scratch directory under /tmp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "export/MidiExport.h"
#include "export/PianoRoll.h"
#include "export/RawWav.h"
#include "export/WavRender.h"

namespace {

constexpr int Rate = 44100;
constexpr int Block = 256;
constexpr long long Minutes = 10;

// Ten seconds of the module's two outputs, played over and over.
struct Busy {
    std::vector<float> Note, Trig;
    Busy() {
        const int Step = Rate / 20, Length = 10 * Rate;
        const float k = 1.0f / 13000.0f;
        const double Scale[] = {261.626, 293.665, 329.628, 391.995, 440.0, 523.251, 0.0, 220.0};
        Note.resize(Length);
        Trig.resize(Length);
        for (int i = 0; i < Length; i++) {
            int s = i / Step;
            double Hz = Scale[(s * 5 + s / 7) % 8];
            Note[i] = float(Hz * double(k) * 2.0 - 1.0);
            Trig[i] = s % 3 == 2 ? 0.0f : 1.0f;  // two steps held (with a pitch change), one rest
        }
    }
};

std::string ScratchDir() {
    char Template[] = "/tmp/gremmel-bench.XXXXXX";
    return mkdtemp(Template) ? Template : "/tmp";
}

void Run(benchmark::State &State, bool Everything) {
    static const Busy Signal;
    const std::string Dir = ScratchDir();
    const long long Total = Minutes * 60 * Rate;
    for (auto _ : State) {
        std::vector<std::unique_ptr<BlockSink>> Sinks;
        Sinks.push_back(std::make_unique<WavRender>(Dir + "/out.wav", Rate));
        Sinks.push_back(std::make_unique<MidiExport>(Dir + "/out.mid", Rate));
        if (Everything) {
            Sinks.push_back(std::make_unique<RawWav>(Dir + "/raw.wav", Rate));
            Sinks.push_back(std::make_unique<PianoRoll>(Dir + "/roll.png", Rate));
        }
        const long long Period = (long long)Signal.Note.size();
        for (long long Done = 0; Done < Total;) {
            long long At = Done % Period;
            int n = int(std::min<long long>({Block, Total - Done, Period - At}));
            for (auto &s : Sinks) s->Write(&Signal.Note[At], &Signal.Trig[At], n);
            Done += n;
        }
        std::string Error;
        for (auto &s : Sinks)
            if (!s->Finish(Error)) State.SkipWithError(Error.c_str());
    }
    State.counters["realtime"] =
        benchmark::Counter(double(Total) / Rate * State.iterations(), benchmark::Counter::kIsRate);
    for (const char *f : {"/out.wav", "/out.mid", "/raw.wav", "/roll.png"}) unlink((Dir + f).c_str());
    rmdir(Dir.c_str());
}

void BM_TenMinutesWavAndMidi(benchmark::State &State) { Run(State, false); }
void BM_TenMinutesEveryExport(benchmark::State &State) { Run(State, true); }

}  // namespace

BENCHMARK(BM_TenMinutesWavAndMidi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TenMinutesEveryExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
