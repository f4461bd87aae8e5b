/*
 * Streams float frames through libsndfile into the descriptor of an OutputFile. The constructor
 * opens the handle, Write counts the bytes and appends the frames, and Finish closes the handle
 * before it commits. Failures are recorded in Out, whose Problem turns later writes into no-ops.
 */
#include "export/WavFile.h"

#include <sndfile.h>

WavFile::WavFile(const std::string &Path, int SampleRate, int Channels, int Format, int FrameBytes)
    : Out(Path), FrameBytes(FrameBytes) {
    if (SampleRate <= 0) {
        Out.Fail("bad sample rate " + std::to_string(SampleRate) + " for '" + Path + "'");
        return;
    }
    if (Out.Descriptor < 0) return;
    SF_INFO Info = {};
    Info.samplerate = SampleRate;
    Info.channels = Channels;
    Info.format = SF_FORMAT_WAV | Format;
    // SF_FALSE keeps sf_close from closing the descriptor, which Out still needs for Commit.
    SNDFILE *File = sf_open_fd(Out.Descriptor, SFM_WRITE, &Info, SF_FALSE);
    if (!File) {
        Out.Fail("cannot write '" + Path + "': " + sf_strerror(nullptr));
        return;
    }
    // A 16-bit file should clip rather than wrap.
    sf_command(File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    Sound = File;
}

WavFile::~WavFile() {
    if (Sound) sf_close(static_cast<SNDFILE *>(Sound));
}

void WavFile::Write(const float *Frames, int Count) {
    if (!Sound || Finished || Count <= 0 || !Out.Problem.empty()) return;
    // Widened before multiplying, so a large block cannot overflow int.
    DataBytes += (long long)Count * FrameBytes;
    if (DataBytes > DataLimit) {
        Out.Fail("'" + Out.Path + "' would outgrow the 4 GiB a WAV file can hold");
        return;
    }
    SNDFILE *File = static_cast<SNDFILE *>(Sound);
    if (sf_writef_float(File, Frames, Count) != Count)
        Out.Fail("cannot write '" + Out.Path + "': " + sf_strerror(File));
}

bool WavFile::Finish(std::string &Error) {
    Finished = true;
    if (Sound) {
        SNDFILE *File = static_cast<SNDFILE *>(Sound);
        // Cleared first so the destructor does not close the handle again. The close must precede
        // Commit: it completes the header and can still fail.
        Sound = nullptr;
        int Code = sf_close(File);
        if (Code != 0) Out.Fail("cannot write '" + Out.Path + "': " + sf_error_number(Code));
    }
    return Out.Commit(Error);
}
