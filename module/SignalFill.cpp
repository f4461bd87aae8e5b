#include "module/SignalFill.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

typedef float Four __attribute__((vector_size(16)));
typedef float Eight __attribute__((vector_size(32)));

// Four stores a round of one Vector each, then single stores: the same code for SSE2's
// four lanes and AVX's eight.
template <class Vector>
inline void FillIn(float *Out, uint32_t n, float v) {
    constexpr uint32_t Lanes = sizeof(Vector) / sizeof(float);
    // Each lane set on its own: an addition to a zero vector would turn -0.0 into +0.0.
    Vector x;
    for (uint32_t k = 0; k < Lanes; ++k) x[k] = v;
    uint32_t i = 0;
    // With four lanes and 23 samples, one round here stores 16, the next loop 4 and the last 3.
    for (; i + 4 * Lanes <= n; i += 4 * Lanes)
#pragma GCC unroll 4
        for (uint32_t r = 0; r < 4; ++r) std::memcpy(Out + i + r * Lanes, &x, sizeof x);
    for (; i + Lanes <= n; i += Lanes) std::memcpy(Out + i, &x, sizeof x);
    for (; i < n; ++i) Out[i] = v;
}

// Three outputs a round of one Vector each, then single samples.
template <class Vector>
inline void FillThreeIn(float *A, float a, float *B, float b, float *C, float c, uint32_t n) {
    constexpr uint32_t Lanes = sizeof(Vector) / sizeof(float);
    Vector x, y, z;
    for (uint32_t k = 0; k < Lanes; ++k) {
        x[k] = a;
        y[k] = b;
        z[k] = c;
    }
    uint32_t i = 0;
    for (; i + Lanes <= n; i += Lanes) {
        std::memcpy(A + i, &x, sizeof x);
        std::memcpy(B + i, &y, sizeof y);
        std::memcpy(C + i, &z, sizeof z);
    }
    for (; i < n; ++i) {
        A[i] = a;
        B[i] = b;
        C[i] = c;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The target attribute allows AVX instructions in this function alone, so a caller must have
// checked the processor first.
__attribute__((target("avx"))) void FillWide(float *Out, uint32_t n, float v) { FillIn<Eight>(Out, n, v); }

__attribute__((target("avx"))) void FillThreeWide(float *A, float a, float *B, float b, float *C, float c, uint32_t n) {
    FillThreeIn<Eight>(A, a, B, b, C, c, n);
}
#endif

}  // namespace

void SignalFill::Fill(float *Out, uint32_t n, float v) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx")) return FillWide(Out, n, v);
#endif
    FillIn<Four>(Out, n, v);
}

void SignalFill::Fill(float *A, float a, float *B, float b, float *C, float c, uint32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx")) return FillThreeWide(A, a, B, b, C, c, n);
#endif
    FillThreeIn<Four>(A, a, B, b, C, c, n);
}
