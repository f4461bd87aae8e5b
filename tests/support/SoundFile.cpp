/*
 * Sizes the buffer from the header libsndfile fills in, reads all frames in one call, then trims
 * the buffer to the frames really delivered.
 */
#include "support/SoundFile.h"

SoundFile::SoundFile(const std::string &Path) {
    SNDFILE *f = sf_open(Path.c_str(), SFM_READ, &Info);
    if (!f) {
        Error = sf_strerror(nullptr);
        return;
    }
    Opened = true;
    Samples.resize(static_cast<std::size_t>(Info.frames) * static_cast<std::size_t>(Info.channels));
    const sf_count_t Read = sf_readf_float(f, Samples.data(), Info.frames);
    Samples.resize(static_cast<std::size_t>(Read > 0 ? Read : 0) * static_cast<std::size_t>(Info.channels));
    sf_close(f);
}
