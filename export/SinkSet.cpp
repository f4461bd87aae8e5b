/*
 * Builds the list of sinks a run needs and ends them together. The constructor adds one for each
 * file named in the options and throws at the first that isn't ready; the progress bar comes last.
 */
#include "export/SinkSet.h"

#include "export/ExportOptions.h"
#include "export/MidiExport.h"
#include "export/PianoRoll.h"
#include "export/Progress.h"
#include "export/RawWav.h"
#include "export/WavRender.h"
#include "host/HostError.h"

namespace {

template <class T>
void Check(const T &Sink) {
    std::string Error;
    // The sink is still held by the caller's unique_ptr, so the throw destroys it.
    if (!Sink.Ready(Error)) throw HostError(Error);
}

}  // namespace

SinkSet::SinkSet(const ExportOptions &o, int Rate, long long Total, const std::array<std::string, 4> *Patterns) {
    if (!o.Wav.empty()) {
        WavOptions w;
        w.Format = o.Format;
        auto s = std::make_unique<WavRender>(o.Wav, Rate, w);
        Check(*s);
        Sinks.push_back(std::move(s));
    }
    if (!o.RawWav.empty()) {
        auto s = std::make_unique<RawWav>(o.RawWav, Rate);
        Check(*s);
        Sinks.push_back(std::move(s));
    }
    if (!o.Midi.empty()) {
        auto s = std::make_unique<MidiExport>(o.Midi, Rate, o.MidiSettings);
        Check(*s);
        Sinks.push_back(std::move(s));
    }
    if (!o.Png.empty()) {
        auto s = std::make_unique<PianoRoll>(o.Png, Rate, o.PngSize);
        Check(*s);
        // Without patterns the strings stay empty and just their numbers are drawn.
        if (Patterns) s->SetPatterns(*Patterns);
        Sinks.push_back(std::move(s));
    }
    // A render shows its progress on a terminal by itself; the bar stays away from
    // pipes and files, and from renders shorter than a second.
    const bool Render = !o.Wav.empty() || !o.RawWav.empty() || !o.Midi.empty() || !o.Png.empty();
    if (o.Progress || Render) Sinks.push_back(std::make_unique<Progress>(Total, Rate));
}

bool SinkSet::Finish(std::string &Error) {
    std::string First;
    for (auto &s : Sinks) {
        std::string e;
        // Finish is called on each sink even after a failure. An empty message is replaced,
        // because an empty First means success.
        if (!s->Finish(e) && First.empty()) First = e.empty() ? "an export failed" : e;
    }
    Error = First;
    return First.empty();
}
