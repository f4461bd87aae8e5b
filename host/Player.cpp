#include "host/Player.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "host/HostError.h"
#include "host/HostSignals.h"
#include "host/NoteWatcher.h"
#include "host/PatchFile.h"
#include "host/Rack.h"
#include "host/SinkSet.h"

long long Player::BlocksFor(double Seconds, int SampleRate, int BufferSize) {
    if (BufferSize <= 0) return 0;
    double Samples = std::ceil(Seconds * SampleRate - 1e-9);
    return static_cast<long long>(std::ceil(std::max(0.0, Samples) / BufferSize));
}

void Player::Play(Rack &R, const PlayOptions &o, std::ostream &Out, const PatternFn &Patterns) {
    const int Block = R.Info->BufferSize;
    const int Rate = R.Info->SampleRate;
    const long long Blocks = BlocksFor(o.Seconds, Rate, Block);

    std::unique_ptr<SinkSet> Sinks;
    const bool Exporting = !o.Wav.empty() || !o.RawWav.empty() || !o.Midi.empty() || !o.Png.empty() || o.Progress;
    if (Exporting) {
        if (o.ExportModule < 0 || o.ExportModule >= R.Size() || !R.OutputData(o.ExportModule, 0) ||
            !R.OutputData(o.ExportModule, 1))
            throw HostError("there is no module " + std::to_string(o.ExportModule) + " with two outputs to export");
        std::array<std::string, 4> Strings;
        if (!o.Png.empty() && Patterns) Strings = Patterns(R.Plugin(o.ExportModule));
        Sinks = std::make_unique<SinkSet>(o, Rate, Blocks * Block, &Strings);
    }

    HostSignals Signals(Block, Rate);
    if (o.Trigger > 0) Signals.SetTrigger(o.Trigger);
    if (o.HasNote) Signals.SetNote(o.NoteHz);
    Signals.Attach(R);

    // Events of one block are gathered from every module, then printed in time order.
    std::vector<NoteEvent> Pending;
    std::vector<NoteWatcher> Watchers;
    if (o.Events)
        for (int m = 0; m < R.Size(); m++)
            Watchers.emplace_back(m, R.SamplesRun, [&Pending](const NoteEvent &e) { Pending.push_back(e); });

    for (long long b = 0; b < Blocks; b++) {
        Signals.Fill(b * Block);
        R.Run();
        for (NoteWatcher &w : Watchers) {
            const float *Note = R.OutputData(w.Module, 0), *Trig = R.OutputData(w.Module, 1);
            if (Note && Trig) w.Write(Note, Trig, Block);
            else w.Position += Block;
        }
        if (!Pending.empty()) {
            std::stable_sort(Pending.begin(), Pending.end(),
                             [](const NoteEvent &a, const NoteEvent &b) { return a.Sample < b.Sample; });
            for (const NoteEvent &e : Pending) Out << NoteWatcher::Format(e, Rate) << '\n';
            Pending.clear();
        }
        if (Sinks) Sinks->Write(R.OutputData(o.ExportModule, 0), R.OutputData(o.ExportModule, 1), Block);
    }
    Out.flush();
    Signals.Detach();
    if (Sinks) Sinks->Finish();
    if (!o.Save.empty()) PatchFile::Save(R, o.Save);
}
