// The block fills the players write their outputs with: every length the wide loops and the
// tails split differently.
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
