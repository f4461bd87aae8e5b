/*
 * Fills one or three float buffers with constants, in vector-sized stores while they fit and
 * single samples for the rest. The plain fills ask the processor at run time for AVX and otherwise
 * use the four-lane templates. The watching fills also compare an input with a level and return
 * how many samples they wrote, leaving the rest to the caller. The buffers may start at any float,
 * as the stores need no vector alignment.
 */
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

// Moves is a template parameter because the compare instruction takes its predicate as a
// compile-time constant.
template <int Moves>
__attribute__((target("avx"))) uint32_t FillWatchingWide(const float *In, float Level, float *A, float a, float *B,
                                                         float b, float *C, float c, uint32_t n) {
    uint32_t i = 0;
    const __m256 x = _mm256_set1_ps(a), y = _mm256_set1_ps(b), z = _mm256_set1_ps(c), l = _mm256_set1_ps(Level);
    for (; i + 16 <= n; i += 16) {
        const __m256 m = _mm256_or_ps(_mm256_cmp_ps(_mm256_loadu_ps(In + i), l, Moves),
                                      _mm256_cmp_ps(_mm256_loadu_ps(In + i + 8), l, Moves));
        // A lane that compares true has its sign bit set, which is what the test looks at.
        // Returning here leaves this stretch of all three outputs unwritten.
        if (!_mm256_testz_ps(m, m)) return i;
        _mm256_storeu_ps(A + i, x);
        _mm256_storeu_ps(A + i + 8, x);
        _mm256_storeu_ps(B + i, y);
        _mm256_storeu_ps(B + i + 8, y);
        _mm256_storeu_ps(C + i, z);
        _mm256_storeu_ps(C + i + 8, z);
    }
    // The samples left, fewer than sixteen, are all checked before one is written: with n at 40, a
    // move at index 37 returns 32.
    for (uint32_t k = i; k < n; ++k)
        if (Moves == _CMP_LT_OQ ? In[k] < Level : In[k] >= Level) return i;
    for (; i < n; ++i) {
        A[i] = a;
        B[i] = b;
        C[i] = c;
    }
    return n;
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

#if defined(__x86_64__) && defined(__GNUC__)
uint32_t SignalFill::WatchingWideHigh(const float *In, float Level, float *A, float a, float *B, float b, float *C,
                                      float c, uint32_t n) {
    return FillWatchingWide<_CMP_LT_OQ>(In, Level, A, a, B, b, C, c, n);
}

uint32_t SignalFill::WatchingWideLow(const float *In, float Level, float *A, float a, float *B, float b, float *C,
                                     float c, uint32_t n) {
    return FillWatchingWide<_CMP_GE_OQ>(In, Level, A, a, B, b, C, c, n);
}
#endif

uint32_t SignalFill::Watching(const float *In, bool High, float Level, float *A, float a, float *B, float b, float *C,
                              float c, uint32_t n) {
    // All of In is checked before the fills, so one move makes the result 0, even at index 37 of
    // 40 where the AVX way returns 32.
    for (uint32_t k = 0; k < n; ++k)
        if (High ? In[k] < Level : In[k] >= Level) return 0;
    Fill(A, n, a);
    Fill(B, n, b);
    Fill(C, n, c);
    return n;
}
