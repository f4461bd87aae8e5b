/*
 * Turns blocks of note and trigger signal into voice samples and streams them to disk through
 * libsndfile. The constructor opens a handle on the descriptor Out already holds, Write renders
 * and appends one block at a time, and Finish closes the handle before Out commits the file.
 * Failures are reported to Out, and once Out.Problem is set Write does nothing more.
 */
#include "host/WavRender.h"

#include <sndfile.h>

WavRender::WavRender(const std::string &Path, int SampleRate, const WavOptions &Options)
    : Out(Path), Player(SampleRate, Options.Sound), FrameBytes(Options.Format == WavFormat::Float ? 4 : 2) {
    if (SampleRate <= 0) {
        Out.Fail("bad sample rate " + std::to_string(SampleRate) + " for '" + Path + "'");
        return;
    }
    if (Out.Descriptor < 0) return;
    SF_INFO Info = {};
    Info.samplerate = SampleRate;
    Info.channels = 1;
    Info.format = SF_FORMAT_WAV | (Options.Format == WavFormat::Float ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    // SF_FALSE keeps sf_close from closing the descriptor, which stays with Out.
    SNDFILE *File = sf_open_fd(Out.Descriptor, SFM_WRITE, &Info, SF_FALSE);
    if (!File) {
        Out.Fail("cannot write '" + Path + "': " + sf_strerror(nullptr));
        return;
    }
    // The voice stays below full scale, but a 16-bit file should clip rather than wrap.
    sf_command(File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    Sound = File;
}

WavRender::~WavRender() {
    if (Sound) sf_close(static_cast<SNDFILE *>(Sound));
}

bool WavRender::Ready(std::string &Error) const { return Out.Ready(Error); }

void WavRender::Write(const float *noteOut, const float *trigOut, int n) {
    if (!Sound || Finished || n <= 0 || !Out.Problem.empty()) return;
    // Counted before rendering, so a block that would pass the limit is never written; 512 frames
    // of 16-bit sound add 1024 bytes.
    DataBytes += (long long)n * FrameBytes;
    if (DataBytes > DataLimit) {
        Out.Fail("'" + Out.Path + "' would outgrow the 4 GiB a WAV file can hold");
        return;
    }
    if (Scratch.size() < size_t(n)) Scratch.resize(n);
    Player.Render(noteOut, trigOut, Scratch.data(), n);
    SNDFILE *File = static_cast<SNDFILE *>(Sound);
    if (sf_write_float(File, Scratch.data(), n) != n)
        Out.Fail("cannot write '" + Out.Path + "': " + sf_strerror(File));
}

bool WavRender::Finish(std::string &Error) {
    Finished = true;
    if (Sound) {
        SNDFILE *File = static_cast<SNDFILE *>(Sound);
        // Cleared first so that the destructor does not close the handle again.
        Sound = nullptr;
        int Code = sf_close(File);
        if (Code != 0) Out.Fail("cannot write '" + Out.Path + "': " + sf_error_number(Code));
    }
    return Out.Commit(Error);
}
