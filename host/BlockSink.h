// Something the Player feeds a module's two outputs to, block by block. The host knows
// sinks only through this; the exports (export/) implement it and the tools wire them in.
// Sinks write to a temporary file and only Finish() puts the result in place, so a failed
// run leaves nothing half-written.
#pragma once

#include <string>

class BlockSink {
public:
    virtual ~BlockSink() = default;
    // noteOut and trigOut are the module's outputs 0 and 1 exactly as written, n samples.
    virtual void Write(const float *noteOut, const float *trigOut, int n) = 0;
    // Completes the output; false with a one-line reason in Error on failure.
    virtual bool Finish(std::string &Error) = 0;
};
