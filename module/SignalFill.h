// One value held over a stretch of a signal buffer: the players write their outputs from
// one change to the next this way, eight samples a store where the processor has AVX,
// four with SSE2. Writes only the n floats it is given; owns nothing.
#pragma once

#include <cstdint>

class SignalFill {
public:
    static void Fill(float *Out, uint32_t n, float v);
    // Three outputs over the same n samples, each with its own value, in one pass.
    static void Fill(float *A, float a, float *B, float b, float *C, float c, uint32_t n);
};
