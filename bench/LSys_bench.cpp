// Speed of the rewriting step and of the text form, in output bytes per second, set
// against two references from the same run: a memcpy of the same size into freshly
// allocated memory (each step's output is new memory, so that is the limit) and the
// rewriting step done as a literal scan of the rule list for every symbol.
#include "lsys/LSys.h"
#include "tests/support/LSysRules.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long MB1 = 1L << 20;
constexpr long MB64 = 64L << 20;

// A rule set like the random ones: digit heads, bodies of 5 to 14 symbols of the
// pattern alphabet with a digit or two in each.
LSys BenchRules() {
    LSys l;
    l.AddRule('0', "0+.1.O-.");
    l.AddRule('1', ".2o!+.0-..");
    l.AddRule('2', "+.1..O-3.o.+");
    l.AddRule('3', "-.o+.!2..");
    l.AddRule('1', ".2o!+.0-.O");
    return l;
}

// A grown pattern whose next step writes about Target bytes: grown from "0" until a
// step would reach Target, then cut to the share of the string that gets there.
const LSys &Grown(long Target) {
    static std::map<long, LSys> cache;
    auto it = cache.find(Target);
    if (it != cache.end()) return it->second;
    LSys l = BenchRules();
    l.CurrentString = "0";
    for (;;) {
        LSys next = l;
        next.Process();
        if (static_cast<long>(next.CurrentString.size()) >= Target) {
            const double share = static_cast<double>(Target) / static_cast<double>(next.CurrentString.size());
            l.CurrentString.resize(static_cast<std::size_t>(share * static_cast<double>(l.CurrentString.size())));
            break;
        }
        l = std::move(next);
    }
    return cache.emplace(Target, std::move(l)).first->second;
}

std::size_t OutputSize(const LSys &l) {
    LSys copy = l;
    copy.Process();
    return copy.CurrentString.size();
}

void BM_Process(benchmark::State &state) {
    const LSys &source = Grown(state.range(0));
    const std::size_t bytes = OutputSize(source);
    LSys l;
    for (auto _ : state) {
        state.PauseTiming();
        l = source;
        state.ResumeTiming();
        l.Process();
        benchmark::DoNotOptimize(l.CurrentString.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Process)->Arg(MB1)->Arg(MB64)->Unit(benchmark::kMillisecond);

void BM_LiteralScan(benchmark::State &state) {
    const LSys &source = Grown(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = LiteralScan(source);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LiteralScan)->Arg(MB1)->Unit(benchmark::kMillisecond);

void BM_FreshMemcpy(benchmark::State &state) {
    const std::size_t bytes = OutputSize(Grown(state.range(0)));
    const std::vector<char> source(bytes, '.');
    char *fresh = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        std::free(fresh);
        state.ResumeTiming();
        fresh = static_cast<char *>(std::malloc(bytes));
        std::memcpy(fresh, source.data(), bytes);
        benchmark::DoNotOptimize(fresh);
        benchmark::ClobberMemory();
    }
    std::free(fresh);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FreshMemcpy)->Arg(MB1)->Arg(MB64)->Unit(benchmark::kMillisecond);

// A pattern of about 64 MB as the module would save it: the grown string and its rules.
LSys &Big() {
    static LSys big = [] {
        LSys l = Grown(MB64);
        l.Process();
        return l;
    }();
    return big;
}

void BM_StreamOut(benchmark::State &state) {
    LSys &l = Big();
    std::unique_ptr<std::ostringstream> out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
        out = std::make_unique<std::ostringstream>();
        l.StreamOut(*out);
        bytes = static_cast<std::size_t>(out->tellp());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_StreamOut)->Unit(benchmark::kMillisecond);

void BM_StreamIn(benchmark::State &state) {
    std::ostringstream text;
    Big().StreamOut(text);
    const std::size_t bytes = text.str().size();
    std::istringstream in(text.str());
    std::unique_ptr<LSys> l;
    for (auto _ : state) {
        state.PauseTiming();
        l.reset();
        in.clear();
        in.seekg(0);
        state.ResumeTiming();
        l = std::make_unique<LSys>();
        l->StreamIn(in);
        benchmark::DoNotOptimize(l->CurrentString.data());
    }
    if (!l || l->CurrentString != Big().CurrentString) state.SkipWithError("read back a different pattern");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_StreamIn)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's byte rate for the ratios.
class Keeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Rate;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) Rate[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void Ratio(const Keeper &k, const char *what, const std::string &a, const std::string &b, double target) {
    const auto x = k.Rate.find(a), y = k.Rate.find(b);
    if (x == k.Rate.end() || y == k.Rate.end() || y->second <= 0) return;
    const double r = x->second / y->second;
    if (target > 0)
        std::printf("%-40s %7.2f  (target >= %.1f%s)\n", what, r, target, r >= target ? "" : ", missed");
    else
        std::printf("%-40s %7.2f\n", what, r);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Keeper k;
    benchmark::RunSpecifiedBenchmarks(&k);
    benchmark::Shutdown();

    const std::string m1 = "/" + std::to_string(MB1), m64 = "/" + std::to_string(MB64);
    std::printf("\nRatios of output bytes per second:\n");
    Ratio(k, "Process 64 MB / fresh memcpy 64 MB", "BM_Process" + m64, "BM_FreshMemcpy" + m64, 0.5);
    Ratio(k, "Process 1 MB / fresh memcpy 1 MB", "BM_Process" + m1, "BM_FreshMemcpy" + m1, 0.0);
    Ratio(k, "Process 1 MB / literal rule scan 1 MB", "BM_Process" + m1, "BM_LiteralScan" + m1, 5.0);
    Ratio(k, "StreamOut 64 MB / fresh memcpy 64 MB", "BM_StreamOut", "BM_FreshMemcpy" + m64, 0.5);
    Ratio(k, "StreamIn 64 MB / fresh memcpy 64 MB", "BM_StreamIn", "BM_FreshMemcpy" + m64, 0.5);
    return 0;
}
