/*
 * Vector compares skip blocks in which no sample moves the latch, and a scalar loop then names the
 * exact index. A block with a hit ends its loop without advancing i, so the next finer loop goes
 * over the same samples again. Find takes the AVX path when the processor reports it at run time,
 * otherwise SSE2 or plain code as the build allows.
 */
#include "module/TriggerEdge.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr float TriggerLevel = TriggerEdge::Level;

#if defined(__x86_64__) && defined(__GNUC__)
// Find, eight samples a compare, where the processor has AVX; Moves is the ordered
// compare that finds the latch's move.
template <int Moves>
__attribute__((target("avx"))) int FindEdgeWide(const float *t, int i, int To) {
    const __m256 Level = _mm256_set1_ps(TriggerLevel);
    for (; i + 32 <= To; i += 32) {
        const __m256 a = _mm256_or_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + i), Level, Moves),
                                      _mm256_cmp_ps(_mm256_loadu_ps(t + i + 8), Level, Moves));
        const __m256 b = _mm256_or_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + i + 16), Level, Moves),
                                      _mm256_cmp_ps(_mm256_loadu_ps(t + i + 24), Level, Moves));
        if (_mm256_movemask_ps(_mm256_or_ps(a, b))) break;
    }
    // With i 0, To 50 and the move at 37, the loop above passes 0 to 31, this one stops at 32 and
    // the last returns 37.
    for (; i + 8 <= To; i += 8)
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + i), Level, Moves))) break;
    for (; i < To; ++i)
        if (Moves == _CMP_LT_OQ ? t[i] < TriggerLevel : t[i] >= TriggerLevel) return i;
    return To;
}
#endif

}  // namespace

int TriggerEdge::Find(const float *t, int From, int To, bool High) {
    int i = From;
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx"))
        return High ? FindEdgeWide<_CMP_LT_OQ>(t, i, To) : FindEdgeWide<_CMP_GE_OQ>(t, i, To);
#endif
#if defined(__SSE2__)
    // Four samples a compare, sixteen a round; the ordered compares leave a NaN as it is.
    const __m128 Level = _mm_set1_ps(TriggerLevel);
    auto Moves = [&](int k) {
        const __m128 v = _mm_loadu_ps(t + k);
        return High ? _mm_cmplt_ps(v, Level) : _mm_cmpge_ps(v, Level);
    };
    for (; i + 16 <= To; i += 16)
        if (_mm_movemask_ps(_mm_or_ps(_mm_or_ps(Moves(i), Moves(i + 4)), _mm_or_ps(Moves(i + 8), Moves(i + 12)))))
            break;
    for (; i + 4 <= To; i += 4)
        if (_mm_movemask_ps(Moves(i))) break;
#endif
    // Without SSE2 this loop does the whole search. Both comparisons are false for a NaN, as in
    // the vector compares.
    for (; i < To; ++i)
        if (High ? t[i] < TriggerLevel : t[i] >= TriggerLevel) return i;
    return To;
}
