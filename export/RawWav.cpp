/*
 * Interleaves each block's two signals into a reused buffer that grows but doesn't shrink, then
 * passes it on as n two-channel frames.
 */
#include "export/RawWav.h"

#include <sndfile.h>

RawWav::RawWav(const std::string &Path, int SampleRate) : File(Path, SampleRate, 2, SF_FORMAT_FLOAT, 8) {}

void RawWav::Write(const float *noteOut, const float *trigOut, int n) {
    if (n <= 0) return;
    if (Interleaved.size() < size_t(2 * n)) Interleaved.resize(2 * n);
    for (int i = 0; i < n; i++) {
        Interleaved[2 * i] = noteOut[i];
        Interleaved[2 * i + 1] = trigOut[i];
    }
    File.Write(Interleaved.data(), n);
}
