/*
 * Attaches the host's signals to the rack, then per block fills them, runs the modules, scans
 * their outputs for notes, prints the events and hands one module's outputs to the sink. The sink
 * is made before the first block and finished after the last, and the patch is saved only if that
 * finish succeeds.
 */
#include "host/Player.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/HostSignals.h"
#include "host/NoteDetector.h"
#include "host/NoteEvent.h"
#include "host/PatchFile.h"
#include "host/Rack.h"

long long Player::BlocksFor(double Seconds, int SampleRate, int BufferSize) {
    if (BufferSize <= 0) return 0;
    // The tiny subtraction keeps a product that rounding left just above a whole number from
    // adding a sample. One second at 48000 Hz in blocks of 512 is 93.75, so 94 blocks; negative
    // lengths give none.
    double Samples = std::ceil(Seconds * SampleRate - 1e-9);
    return static_cast<long long>(std::ceil(std::max(0.0, Samples) / BufferSize));
}

void Player::Play(Rack &R, const RunOptions &o, std::ostream &Out, const SinkMaker &MakeSink) {
    const int Block = R.Info->BufferSize;
    const int Rate = R.Info->SampleRate;
    const long long Blocks = BlocksFor(o.Seconds, Rate, Block);

    std::unique_ptr<BlockSink> Sink;
    if (MakeSink) {
        if (o.ExportModule < 0 || o.ExportModule >= R.Size() || !R.OutputData(o.ExportModule, 0) ||
            !R.OutputData(o.ExportModule, 1))
            throw HostError("there is no module " + std::to_string(o.ExportModule) + " with two outputs to export");
        Sink = MakeSink(R.Plugin(o.ExportModule), Blocks * Block);
    }

    HostSignals Signals(Block, Rate);
    if (o.Trigger > 0) Signals.SetTrigger(o.Trigger);
    if (o.HasNote) Signals.SetNote(o.NoteHz);
    Signals.Attach(R);

    // Events of one block are gathered from every module, then printed in time order.
    std::vector<NoteEvent> Pending;
    std::vector<NoteDetector> Detectors(o.Events ? size_t(R.Size()) : 0);
    // Event times go on from the samples the rack has already run, whereas the signals below count
    // from this run's start.
    for (NoteDetector &d : Detectors) d.Position = R.SamplesRun;

    for (long long b = 0; b < Blocks; b++) {
        Signals.Fill(b * Block);
        R.Run();
        for (int m = 0; m < int(Detectors.size()); m++) {
            const float *Note = R.OutputData(m, 0), *Trig = R.OutputData(m, 1);
            if (Note && Trig)
                Detectors[m].Scan(Note, Trig, Block, [&Pending, m](const NoteChange &c) {
                    Pending.push_back(NoteEvent{c.Sample, m, c.On, c.Frequency});
                });
            else
                Detectors[m].Position += Block;
        }
        if (!Pending.empty()) {
            // Stable, so events on the same sample keep the order gathered, lower module number
            // first.
            std::stable_sort(Pending.begin(), Pending.end(),
                             [](const NoteEvent &a, const NoteEvent &b) { return a.Sample < b.Sample; });
            for (const NoteEvent &e : Pending) Out << e.Line(Rate) << '\n';
            Pending.clear();
        }
        if (Sink) Sink->Write(R.OutputData(o.ExportModule, 0), R.OutputData(o.ExportModule, 1), Block);
    }
    Out.flush();
    Signals.Detach();
    std::string Error;
    if (Sink && !Sink->Finish(Error)) throw HostError(Error);
    if (!o.Save.empty()) PatchFile::Save(R, o.Save);
}
