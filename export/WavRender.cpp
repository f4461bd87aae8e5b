/*
 * Turns each block of module output into sound with Player, by way of Scratch, and hands it to
 * File.
 */
#include "export/WavRender.h"

#include <sndfile.h>

// Mono, so a frame is one sample: 4 bytes as float, 2 as PCM.
WavRender::WavRender(const std::string &Path, int SampleRate, const WavOptions &Options)
    : File(Path, SampleRate, 1, Options.Format == WavFormat::Float ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16,
           Options.Format == WavFormat::Float ? 4 : 2),
      Player(SampleRate, Options.Sound) {}

void WavRender::Write(const float *noteOut, const float *trigOut, int n) {
    if (n <= 0) return;
    if (Scratch.size() < size_t(n)) Scratch.resize(n);
    Player.Render(noteOut, trigOut, Scratch.data(), n);
    File.Write(Scratch.data(), n);
}
