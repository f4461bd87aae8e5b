/*
 * Writes the two outputs as a stereo float WAV through libsndfile on an OutputFile's descriptor.
 * Failures gather in Out, where Ready and Finish find them, and Finish closes the sound file
 * before committing.
 */
#include "host/RawWav.h"

#include <sndfile.h>

RawWav::RawWav(const std::string &Path, int SampleRate) : Out(Path) {
    if (SampleRate <= 0) {
        Out.Fail("bad sample rate " + std::to_string(SampleRate) + " for '" + Path + "'");
        return;
    }
    if (Out.Descriptor < 0) return;
    SF_INFO Info = {};
    Info.samplerate = SampleRate;
    Info.channels = 2;
    Info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // SF_FALSE leaves the descriptor open at sf_close, since Out syncs and closes it itself.
    SNDFILE *File = sf_open_fd(Out.Descriptor, SFM_WRITE, &Info, SF_FALSE);
    if (!File) {
        Out.Fail("cannot write '" + Path + "': " + sf_strerror(nullptr));
        return;
    }
    Sound = File;
}

RawWav::~RawWav() {
    // Runs before Out is destroyed, so the descriptor is still open here.
    if (Sound) sf_close(static_cast<SNDFILE *>(Sound));
}

bool RawWav::Ready(std::string &Error) const { return Out.Ready(Error); }

void RawWav::Write(const float *noteOut, const float *trigOut, int n) {
    if (!Sound || Finished || n <= 0 || !Out.Problem.empty()) return;
    // Two channels of 4-byte floats: 512 frames add 4096 bytes.
    DataBytes += (long long)n * 8;
    if (DataBytes > DataLimit) {
        Out.Fail("'" + Out.Path + "' would outgrow the 4 GiB a WAV file can hold");
        return;
    }
    if (Interleaved.size() < size_t(2 * n)) Interleaved.resize(2 * n);
    for (int i = 0; i < n; i++) {
        Interleaved[2 * i] = noteOut[i];
        Interleaved[2 * i + 1] = trigOut[i];
    }
    SNDFILE *File = static_cast<SNDFILE *>(Sound);
    if (sf_writef_float(File, Interleaved.data(), n) != n)
        Out.Fail("cannot write '" + Out.Path + "': " + sf_strerror(File));
}

bool RawWav::Finish(std::string &Error) {
    Finished = true;
    if (Sound) {
        SNDFILE *File = static_cast<SNDFILE *>(Sound);
        // Cleared so that the destructor does not close the file again.
        Sound = nullptr;
        int Code = sf_close(File);
        if (Code != 0) Out.Fail("cannot write '" + Out.Path + "': " + sf_error_number(Code));
    }
    return Out.Commit(Error);
}
