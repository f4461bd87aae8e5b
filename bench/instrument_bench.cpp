// The instrument's building blocks: a scale worked out anew (which the plug-in may do on the
// audio thread when a control moves), the pattern commands drawing from rand() and from an
// instance's own generator, and a fresh instance's first patterns.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "instrument/Pace.h"
#include "instrument/Redraw.h"
#include "instrument/Scale.h"
#include "instrument/SymbolAges.h"
#include "lsys/Xoshiro256.h"
#include "module/gremmelEngine.h"

namespace {

// Two settings in turn, so every Set works the tables out; range 0 is the whole keyboard,
// range 1 narrower than an octave (the slowest fold).
void BM_ScaleSet(benchmark::State &state) {
    const bool Narrow = state.range(0) == 1;
    Scale s;
    int Root = 0;
    for (auto _ : state) {
        Root = (Root + 1) % 12;
        s.Set(Scale::Blues, Root, Narrow ? 64 : 0, Narrow ? 67 : 127);
        benchmark::DoNotOptimize(s.Notes);
    }
}
BENCHMARK(BM_ScaleSet)->Arg(0)->Arg(1);

void BM_ScaleLookup(benchmark::State &state) {
    Scale s;
    s.Set(Scale::Minor, 9, 36, 84);
    int Pointer = -1000;
    for (auto _ : state) benchmark::DoNotOptimize(s.Frequency(++Pointer));
}
BENCHMARK(BM_ScaleLookup);

// Clear then Breed, from rand() (range 0) or from a generator (range 1).
void BM_ClearBreed(benchmark::State &state) {
    const bool Own = state.range(0) == 1;
    srand(3);
    Xoshiro256 g(3);
    RandomSource &Random = Own ? static_cast<RandomSource &>(g) : RandomSource::Standard();
    gremmelEngine e(Random);
    e.Mutation = 10;
    for (auto _ : state) {
        e.Clear(Random);
        e.Push();
        e.Push();
        e.Breed(Random);
        e.History.Clear();
    }
}
BENCHMARK(BM_ClearBreed)->Arg(0)->Arg(1);

void BM_FirstPatterns(benchmark::State &state) {
    uint64_t Seed = 0;
    Scale Keys;
    Keys.Set(Scale::MinorPentatonic, 9, 48, 84);
    for (auto _ : state) {
        Xoshiro256 g(++Seed);
        gremmelEngine e(g);
        Redraw::Fresh(e, g, Keys);
        benchmark::DoNotOptimize(e.Patterns[0].CurrentString.data());
    }
}
BENCHMARK(BM_FirstPatterns);

// A Push that grows a pattern from 8 Mi to 16 Mi symbols (rule 0 -> "O+o.0" over "O.o0"
// repeated): the string alone (range 0), and with its ages grown beside it as the plug-ins'
// worker does (range 1). The counters are the bytes the grown pattern holds.
void BM_PushAges(benchmark::State &state) {
    const bool Ages = state.range(0) == 1;
    LSys Base;
    Base.AddRule('0', "O+o.0");
    Base.CurrentString.reserve(std::size_t(8) << 20);
    for (int i = 0; i < (2 << 20); ++i) Base.CurrentString += "O.o0";
    SymbolAges Was;
    Was.Derive(Base, 0);
    SymbolAges Now;
    std::size_t Bytes = 0;
    for (auto _ : state) {
        LSys Grown = Base;
        Grown.Process();
        if (Ages) Now.Grow(Was, Base, Grown, 1);
        Bytes = Grown.CurrentString.size() + (Ages ? Now.Size() : 0);
        benchmark::DoNotOptimize(Grown.CurrentString.data());
    }
    state.counters["symbols"] = static_cast<double>(Now.Size() ? Now.Size() : 16 << 20);
    state.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_PushAges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
