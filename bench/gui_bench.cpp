// The module window with very long patterns: formatting a pattern for its display, and
// redrawing the whole shown window when all four displays hold long patterns (one frame
// of a 60 Hz screen is about 16 ms). Needs an X server; without DISPLAY the benchmark
// runs itself inside a private Xvfb.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <FL/Fl.H>
#include <FL/x.H>

#include "module/gremmel.h"
#include "module/gremmelGUI.h"

namespace {

std::string Pattern(size_t length) {
    static const char Alphabet[] = "0123456789....."
                                   "++--!Oo";
    std::string s(length, '.');
    unsigned x = 12345;
    for (char &c : s) {
        x = x * 1103515245u + 12345u;
        c = Alphabet[(x >> 16) % (sizeof Alphabet - 1)];
    }
    return s;
}

struct Window {
    HostInfo Host{256, 0, 0, 44100, "/dev/dsp", "/dev/midi", 1, 100};
    gremmel Module;
    gremmelGUI *Gui;

    Window() {
        Module.Initialise(&Host);
        Gui = static_cast<gremmelGUI *>(Module.CreateGUI());
    }
    ~Window() { delete Gui; }

    void ShowAndSettle() {
        Gui->show();
        while (!Gui->visible() || Gui->damage()) Fl::wait(0.01);
        Settle();
    }
    void Settle() {
        Fl::flush();
        XSync(fl_display, False);
        Fl::check();
    }
};

void BM_SetDisplayText(benchmark::State &state) {
    Window win;
    const std::string s = Pattern(size_t(state.range(0)));
    for (auto _ : state) {
        win.Gui->SetDisplayText(0, s);
        benchmark::DoNotOptimize(win.Gui->DisplayText[0].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_SetDisplayText)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The same when the display's old text is too short to be reused, as after every Push.
void BM_SetDisplayTextGrown(benchmark::State &state) {
    Window win;
    const std::string s = Pattern(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        win.Gui->SetDisplayText(0, "0");
        std::string().swap(win.Gui->DisplayText[0]);
        state.ResumeTiming();
        win.Gui->SetDisplayText(0, s);
    }
}
BENCHMARK(BM_SetDisplayTextGrown)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_RedrawWindowWithFourPatterns(benchmark::State &state) {
    Window win;
    const std::string s = Pattern(size_t(state.range(0)));
    for (int n = 0; n < 4; ++n) win.Gui->SetDisplayText(n, s);
    win.ShowAndSettle();
    for (auto _ : state) {
        win.Gui->redraw();
        win.Settle();
    }
}
BENCHMARK(BM_RedrawWindowWithFourPatterns)
    ->Arg(1)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

// Re-runs this program inside tests/xvfb-run.sh, found next to this source file.
int RunInXvfb(int argc, char **argv) {
    std::string source = __FILE__;
    source = source.substr(0, source.rfind('/'));
    const std::string script = source + "/../tests/xvfb-run.sh";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = 0;
    std::vector<char *> args{const_cast<char *>(script.c_str()), self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(script.c_str(), args.data());
    std::perror(("gui_bench: cannot run " + script).c_str());
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return RunInXvfb(argc, argv);
    fl_open_display();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
