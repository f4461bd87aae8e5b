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
    // Three outputs over the same n samples, each with its own value, in one pass that also
    // watches In: it stops before the first stretch of sixteen samples (or the first sample
    // of the last few) holding one that moves a latch, one below Level while High, at or
    // above it while low (a NaN moves nothing). Returns the samples filled, n when none
    // moves it. Each stretch of In is read before the outputs there are written, but the
    // outputs must not be In, which a caller reads again when this stops short.
    static uint32_t FillWatching(const float *In, bool High, float Level, float *A, float a, float *B, float b,
                                 float *C, float c, uint32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
        if (__builtin_cpu_supports("avx"))
            return High ? WatchingWideHigh(In, Level, A, a, B, b, C, c, n)
                        : WatchingWideLow(In, Level, A, a, B, b, C, c, n);
#endif
        return Watching(In, High, Level, A, a, B, b, C, c, n);
    }

private:
    // FillWatching's ways: eight samples a compare and a store with AVX, for a high latch
    // and a low one, and the plain one.
    static uint32_t WatchingWideHigh(const float *In, float Level, float *A, float a, float *B, float b, float *C,
                                     float c, uint32_t n);
    static uint32_t WatchingWideLow(const float *In, float Level, float *A, float a, float *B, float b, float *C,
                                    float c, uint32_t n);
    static uint32_t Watching(const float *In, bool High, float Level, float *A, float a, float *B, float b, float *C,
                             float c, uint32_t n);
};
