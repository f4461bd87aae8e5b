// A sound file read whole through libsndfile, for tests that check what an export or a
// host wrote: its header and every frame as interleaved floats. Opened is false, with
// libsndfile's reason in Error, when the file does not open.
#pragma once

#include <string>
#include <vector>

#include <sndfile.h>

struct SoundFile {
    explicit SoundFile(const std::string &Path);

    bool Opened = false;
    std::string Error;
    SF_INFO Info{};
    std::vector<float> Samples;  // Info.frames × Info.channels, or fewer when a read fell short
};
