// The note table against an independent computation of the equal-tempered scale.
#include <cmath>

#include <gtest/gtest.h>

#include "module/NoteTable.h"

TEST(NoteTable, EveryEntryIsTheRoundedEqualTemperedFrequency) {
    for (int n = 0; n < 128; ++n) {
        // Note 69 is 440 Hz and twelve notes double it, so note 81 gives 880.
        const long double f = 440.0L * std::pow(2.0L, (n - 69) / 12.0L);
        // The table keeps three decimals up to note 123 (9956.063) and two from 124 on (10548.08),
        // seven digits at most, so the expected value is rounded the same way before it becomes a
        // float.
        const long double Scale = n >= 124 ? 100.0L : 1000.0L;
        const float Expected = static_cast<float>(static_cast<double>(std::round(f * Scale) / Scale));
        EXPECT_EQ(NoteTable[n], Expected) << "note " << n;
        if (n > 0) {
            EXPECT_LT(NoteTable[n - 1], NoteTable[n]) << "note " << n;
        }
    }
    // Entries past the last note must read as 0 Hz.
    for (int n = 128; n < NoteTableSize; ++n) EXPECT_EQ(NoteTable[n], 0.0f) << n;
}

TEST(NoteTable, TellingRows) {
    struct Row {
        int Index;
        float Hz;
    } Rows[] = {{0, 8.176f},      {1, 8.662f},     {9, 13.75f},      {57, 220.0f},    {60, 261.626f},
                {64, 329.628f},   {68, 415.305f},  {69, 440.0f},     {81, 880.0f},    {123, 9956.063f},
                {124, 10548.08f}, {125, 11175.3f}, {126, 11839.82f}, {127, 12543.85f}};
    // Exact comparison works because both sides are floats.
    for (const Row &r : Rows) EXPECT_EQ(NoteTable[r.Index], r.Hz) << r.Index;
}
