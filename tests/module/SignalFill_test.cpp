// The block fills the players write their outputs with: every length the wide loops and the
// tails split differently, and the watching fill's stop, which a caller relies on to redo
// the stretch the long way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "module/SignalFill.h"

namespace {

constexpr float Sentinel = -7.0f;

}  // namespace

// Every value goes out as it is, bit for bit: -0.0 and a NaN's payload too.
TEST(SignalFill, FillsExactlyTheSamplesItIsGiven) {
    const uint32_t NaNBits = 0x7FC01234u;
    float NaN;
    std::memcpy(&NaN, &NaNBits, sizeof NaN);
    for (float v : {0.25f, -0.0f, NaN})
        for (uint32_t n : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 256u, 1001u}) {
            std::vector<float> Out(n + 2, Sentinel);
            SignalFill::Fill(Out.data() + 1, n, v);
            EXPECT_EQ(Out.front(), Sentinel) << n;
            EXPECT_EQ(Out.back(), Sentinel) << n;
            for (uint32_t i = 1; i <= n; ++i)
                ASSERT_EQ(std::memcmp(&Out[i], &v, sizeof v), 0) << v << ", " << n << ", sample " << i;
            // The three-output fill, each output with its own value.
            std::vector<float> A(n + 2, Sentinel), B(n + 2, Sentinel), C(n + 2, Sentinel);
            SignalFill::Fill(A.data() + 1, v, B.data() + 1, 2.0f, C.data() + 1, -v, n);
            const float Minus = -v;
            for (const std::vector<float> *Each : {&A, &B, &C}) {
                EXPECT_EQ(Each->front(), Sentinel) << n;
                EXPECT_EQ(Each->back(), Sentinel) << n;
            }
            for (uint32_t i = 1; i <= n; ++i) {
                ASSERT_EQ(std::memcmp(&A[i], &v, sizeof v), 0) << v << ", " << n << ", sample " << i;
                ASSERT_EQ(B[i], 2.0f) << n << ", sample " << i;
                ASSERT_EQ(std::memcmp(&C[i], &Minus, sizeof v), 0) << v << ", " << n << ", sample " << i;
            }
        }
}

TEST(SignalFill, WatchingStopsBeforeTheStretchThatMovesTheLatch) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint32_t n;
        bool High;
        int At;  // the sample of In that moves the latch, -1 for none
        float Value;
        uint32_t Filled;
    } Cases[] = {
        {256, false, -1, 0.0f, 256},    {256, false, 37, 0.01f, 32}, {256, false, 0, 1.0f, 0},
        {256, false, 15, 0.5f, 0},      {256, false, 16, 0.5f, 16},  {21, false, 19, 0.02f, 16},
        {21, false, -1, 0.0f, 21},      {5, false, 4, 1.0f, 0},      {256, true, 200, 0.0f, 192},
        {256, true, 255, 0.0099f, 240}, {100, true, -1, 1.0f, 100},
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << (c.High ? ", high" : ", low") << ", at " << c.At);
        // The latch's own level everywhere else, and a NaN, which moves nothing.
        std::vector<float> In(c.n, c.High ? 1.0f : 0.0f);
        if (c.n > 3) In[3] = NaN;
        if (c.At >= 0) In[c.At] = c.Value;
        std::vector<float> A(c.n + 1, Sentinel), B(c.n + 1, Sentinel), C(c.n + 1, Sentinel);
        const uint32_t Filled =
            SignalFill::FillWatching(In.data(), c.High, 0.01f, A.data(), 1.0f, B.data(), 2.0f, C.data(), 3.0f, c.n);
        EXPECT_EQ(Filled, c.Filled);
        for (uint32_t i = 0; i <= c.n; ++i) {
            const bool Written = i < Filled;
            ASSERT_EQ(A[i], Written ? 1.0f : Sentinel) << i;
            ASSERT_EQ(B[i], Written ? 2.0f : Sentinel) << i;
            ASSERT_EQ(C[i], Written ? 3.0f : Sentinel) << i;
        }
    }
}
