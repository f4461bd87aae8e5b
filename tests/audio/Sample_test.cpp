/*
 * Pins down what an audio sample buffer must do with its samples, its storage and its IsEmpty
 * flag. Fixtures are built with known values, one operation is applied, and the result is compared
 * along with the data pointer and the array counts kept by AllocationProbe. The editing operations
 * share one table and one test body, while rounding to the granularity, running out of memory and
 * broken preconditions have tests of their own. The probe's counters are shared by all the tests,
 * so a count is read just before the operation it is meant to measure.
 */
#include "audio/Sample.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/AllocationProbe.h"

namespace {

using Values = std::vector<float>;

// Copies the samples out as a vector so that whole buffers compare in one step. A buffer without
// storage has a null Data and Length 0, which is an empty range and gives an empty vector.
Values ValuesOf(const Sample &S) { return Values(S.Data, S.Data + S.Length); }

// A length-constructed buffer (granularity 1) holding V; IsEmpty is false after the writes.
Sample Fine(const Values &V) {
    Sample S(static_cast<int>(V.size()));
    for (size_t i = 0; i < V.size(); ++i) S.Set(static_cast<int>(i), V[i]);
    // The copy constructor sets granularity 512, so a return that went through it would make the
    // region edits below round 2 or 3 samples down to 0. SampleEdit checks for granularity 1 after
    // every edit.
    return S;
}

TEST(SampleStorage, LengthConstructorWithZeroHasNoStorageAndClearOnlySetsTheFlag) {
    Sample S(0);
    EXPECT_EQ(S.Data, nullptr);
    EXPECT_EQ(S.GetLength(), 0);
    EXPECT_TRUE(S.IsEmpty);
    EXPECT_EQ(S.Granularity, 1);

    // The flag is forced to false first, because the constructor had already set it and Clear
    // would otherwise prove nothing.
    S.IsEmpty = false;
    S.Clear();
    EXPECT_TRUE(S.IsEmpty);
    EXPECT_EQ(S.Data, nullptr);
    EXPECT_EQ(S.Length, 0);
}

TEST(SampleStorage, LengthConstructorZeroFills) {
    Sample S(5);
    EXPECT_EQ(ValuesOf(S), Values(5, 0.0f));
    EXPECT_TRUE(S.IsEmpty);
    EXPECT_EQ(S.Granularity, 1);
}

TEST(SampleStorage, AllocateReplacesStorageWithExactlySizedZeroes) {
    Sample S = Fine({1, 2, 3});
    // Read after the fixture is built, so the one extra array expected below is the one Allocate
    // makes.
    const long Before = AllocationProbe::ArrayCount;
    EXPECT_TRUE(S.Allocate(7));
    EXPECT_EQ(AllocationProbe::ArrayCount, Before + 1);
    EXPECT_EQ(AllocationProbe::LastArrayBytes, 7 * sizeof(float));
    EXPECT_EQ(ValuesOf(S), Values(7, 0.0f));
    EXPECT_TRUE(S.IsEmpty);

    // Unlike the length constructor, which leaves Data null for 0, Allocate(0) must give a real
    // array of no samples.
    EXPECT_TRUE(S.Allocate(0));
    EXPECT_NE(S.Data, nullptr);
    EXPECT_EQ(S.GetLength(), 0);
}

TEST(SampleStorage, AllocateThatRunsOutOfMemoryLeavesTheBufferCleared) {
    Sample S = Fine({1, 2, 3});
    // With 0 allocations allowed through, the very next array allocation fails. Allocate does not
    // bring the old samples back: the three values are gone and the buffer ends up without
    // storage. The rebuilding edits are held to the opposite rule in SampleRebuild.
    AllocationProbe::FailArrayAfter(0);
    EXPECT_THROW(S.Allocate(4), std::bad_alloc);
    EXPECT_EQ(S.Data, nullptr);
    EXPECT_EQ(S.GetLength(), 0);
    EXPECT_TRUE(S.IsEmpty);
}

TEST(SampleStorage, FlagFollowsWritesNotContents) {
    Sample S(3);
    const long Before = AllocationProbe::ArrayCount;
    // Writing 0 changes no sample here, yet it must drop the flag: IsEmpty records whether
    // anything was written since the last clearing, not whether the samples are silent.
    S.Set(0.0f);
    EXPECT_FALSE(S.IsEmpty);
    EXPECT_EQ(ValuesOf(S), Values(3, 0.0f));

    S.Set(2.5f);
    S.Zero();
    EXPECT_TRUE(S.IsEmpty);
    EXPECT_EQ(ValuesOf(S), Values(3, 0.0f));

    S.Set(1, 0.0f);
    EXPECT_FALSE(S.IsEmpty);
    EXPECT_EQ(AllocationProbe::ArrayCount, Before) << "Set and Zero keep the storage";

    // Without storage, Zero and Set have no samples to touch and must neither allocate nor fail.
    Sample None(0);
    None.Zero();
    None.Set(1.0f);
    EXPECT_EQ(None.Data, nullptr);
}

TEST(SampleStorage, CopiesOwnTheirSamplesAndTakeGranularity512) {
    Sample Source = Fine({1, -2, 3.5f});
    // A value that is neither 1 nor 512, so the check below shows that a copy ignores its source's
    // granularity.
    Source.Granularity = 7;
    Sample Copy(Source);
    EXPECT_EQ(ValuesOf(Copy), ValuesOf(Source));
    EXPECT_NE(Copy.Data, Source.Data);
    EXPECT_FALSE(Copy.IsEmpty);
    EXPECT_EQ(Copy.Granularity, 512);

    // The flag travels with the copy: a buffer never written to gives an empty copy, while the
    // written one above gives a copy that is not.
    Sample Silent(4);
    Sample SilentCopy(Silent);
    EXPECT_TRUE(SilentCopy.IsEmpty);
    EXPECT_EQ(SilentCopy.GetLength(), 4);

    float Raw[] = {4, 5, 6};
    Sample FromData(Raw, 3);
    EXPECT_EQ(ValuesOf(FromData), Values({4, 5, 6}));
    EXPECT_NE(FromData.Data, Raw);
    EXPECT_FALSE(FromData.IsEmpty);
    EXPECT_EQ(FromData.Granularity, 512);
}

// One editing operation applied to a fixture. Operations that rebuild must allocate one
// array of exactly the new length, swap in fresh storage and set IsEmpty; the others must
// allocate nothing and leave the flag alone.
struct EditCase {
    const char *Name;
    Values Start;
    // Runs on the fixture in place. The storage checks compare the pointer and the array count
    // from before and after this call.
    std::function<void(Sample &)> Edit;
    Values Expected;
    // Chooses which of the two sets of storage checks in SampleEdit applies.
    bool Rebuilds;
};

class SampleEdit : public testing::TestWithParam<EditCase> {};

TEST_P(SampleEdit, GivesExpectedSamplesAndStorage) {
    const EditCase &C = GetParam();
    Sample S = Fine(C.Start);
    // Comparing addresses shows a rebuild only if the new array is allocated while the old one is
    // still held; freed first, the same address could be handed out again.
    const float *OldData = S.Data;
    const long Before = AllocationProbe::ArrayCount;

    C.Edit(S);

    EXPECT_EQ(ValuesOf(S), C.Expected);
    EXPECT_EQ(S.Granularity, 1);
    if (C.Rebuilds) {
        EXPECT_NE(S.Data, OldData) << "storage was not rebuilt";
        EXPECT_NE(S.Data, nullptr);
        EXPECT_TRUE(S.IsEmpty);
        // Looks at the size of the last array and not at the number of arrays, because Expand
        // allocates a temporary before the final one.
        EXPECT_EQ(AllocationProbe::LastArrayBytes, C.Expected.size() * sizeof(float));
    } else {
        EXPECT_EQ(S.Data, OldData);
        EXPECT_EQ(AllocationProbe::ArrayCount, Before);
        // Fine left the flag false, and an edit that works in place must not change it.
        EXPECT_FALSE(S.IsEmpty);
    }
}

// Sources made up front, so that only the edit itself shows in the allocation count.
const Sample Pair = Fine({7, 8});
// Five samples mixed into four at position 2: 1 and 10 land at 2 and 3, 100 and 1000 wrap to 0 and
// 1, and 10000 comes round to 2 again, giving 10001 there. Powers of ten keep each contribution
// readable in the sum.
const Sample Decades = Fine({1, 10, 100, 1000, 10000});
const Sample HalfAndMinusFour = Fine({0.5f, -4});

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const EditCase &C, std::ostream *Out) { *Out << C.Name; }

// Regions run from Start up to but not including End, so Remove(1, 3) drops 20 and 30, and a
// negative Start counts as 0. Move rotates to the left, modulo the length: Move(5) on three
// samples is Move(2), the same as Move(-1), and gives 30, 10, 20. Inserting a buffer into itself
// must read the old samples throughout: 10, then 10 20 30, then 20 30. Edits that change nothing,
// such as Move(0), still rebuild and so still set the flag.
INSTANTIATE_TEST_SUITE_P(
    Operations, SampleEdit,
    testing::Values(
        EditCase{"InsertInside", {10, 20, 30}, [](Sample &S) { S.Insert(Pair, 1); }, {10, 7, 8, 20, 30}, true},
        EditCase{"InsertAtFront", {10, 20, 30}, [](Sample &S) { S.Insert(Pair, 0); }, {7, 8, 10, 20, 30}, true},
        EditCase{"InsertAtEndAppends", {10, 20, 30}, [](Sample &S) { S.Insert(Pair, 3); }, {10, 20, 30, 7, 8}, true},
        EditCase{"InsertItself", {10, 20, 30}, [](Sample &S) { S.Insert(S, 1); }, {10, 10, 20, 30, 20, 30}, true},
        EditCase{"InsertIntoNoStorage", {}, [](Sample &S) { S.Insert(Pair, 0); }, {7, 8}, true},
        EditCase{"Add", {10, 20}, [](Sample &S) { S.Add(Pair); }, {10, 20, 7, 8}, true},
        EditCase{"AddItself", {10, 20}, [](Sample &S) { S.Add(S); }, {10, 20, 10, 20}, true},
        EditCase{"AddNothing", {10, 20}, [](Sample &S) { S.Add(Sample(0)); }, {10, 20}, true},
        EditCase{"Expand", {10, 20}, [](Sample &S) { S.Expand(2); }, {10, 20, 0, 0}, true},
        EditCase{"ExpandByZero", {10, 20}, [](Sample &S) { S.Expand(0); }, {10, 20}, true},
        EditCase{
            "MixWrapsPastTheEnd", {0, 0, 0, 0}, [](Sample &S) { S.Mix(Decades, 2); }, {100, 1000, 10001, 10}, false},
        EditCase{"MixAdds", {1, 2, 3}, [](Sample &S) { S.Mix(HalfAndMinusFour, 0); }, {1.5f, -2, 3}, false},
        EditCase{"Remove", {10, 20, 30, 40, 50}, [](Sample &S) { S.Remove(1, 3); }, {10, 40, 50}, true},
        EditCase{
            "RemoveFromNegativeStart", {10, 20, 30, 40, 50}, [](Sample &S) { S.Remove(-5, 2); }, {30, 40, 50}, true},
        EditCase{"RemoveEmptyRegion", {10, 20, 30}, [](Sample &S) { S.Remove(1, 1); }, {10, 20, 30}, true},
        EditCase{"Reverse", {10, 20, 30, 40, 50}, [](Sample &S) { S.Reverse(1, 4); }, {10, 40, 30, 20, 50}, false},
        EditCase{"ReverseEmptyRegion", {10, 20, 30}, [](Sample &S) { S.Reverse(2, 2); }, {10, 20, 30}, false},
        EditCase{"MoveForward", {10, 20, 30}, [](Sample &S) { S.Move(1); }, {20, 30, 10}, true},
        EditCase{"MoveBack", {10, 20, 30}, [](Sample &S) { S.Move(-1); }, {30, 10, 20}, true},
        EditCase{"MoveByLength", {10, 20, 30}, [](Sample &S) { S.Move(3); }, {10, 20, 30}, true},
        EditCase{"MoveByZero", {10, 20, 30}, [](Sample &S) { S.Move(0); }, {10, 20, 30}, true},
        EditCase{"MoveBackByLength", {10, 20, 30}, [](Sample &S) { S.Move(-3); }, {10, 20, 30}, true},
        EditCase{"MovePastLength", {10, 20, 30}, [](Sample &S) { S.Move(5); }, {30, 10, 20}, true},
        EditCase{"CropTo", {10, 20, 30}, [](Sample &S) { S.CropTo(1); }, {10}, true},
        EditCase{"CropToNothingKeepsStorage", {10, 20, 30}, [](Sample &S) { S.CropTo(0); }, {}, true},
        EditCase{"Shrink", {10, 20, 30}, [](Sample &S) { S.Shrink(1); }, {10, 20}, true},
        EditCase{"ShrinkByZero", {10, 20, 30}, [](Sample &S) { S.Shrink(0); }, {10, 20, 30}, true}),
    [](const testing::TestParamInfo<EditCase> &I) { return std::string(I.param.Name); });

// The table covers Mix only on a buffer whose flag is false. Here it is true and must stay so,
// although a 1 now sits in the buffer.
TEST(SampleMix, KeepsAnEmptyFlag) {
    Sample S(3);
    S.Mix(Fine({1}), 1);
    EXPECT_EQ(ValuesOf(S), Values({0, 1, 0}));
    EXPECT_TRUE(S.IsEmpty);
}

// Copies carry granularity 512: regions shrink to whole multiples of it.
TEST(SampleRemove, RoundsTheRegionDownToTheGranularity) {
    const Sample Fine5 = Fine({10, 20, 30, 40, 50});
    Sample Coarse(Fine5);
    const float *OldData = Coarse.Data;
    Coarse.Remove(1, 3);
    EXPECT_EQ(ValuesOf(Coarse), Values({10, 20, 30, 40, 50}));
    EXPECT_NE(Coarse.Data, OldData) << "a region of length 0 still rebuilds";
    EXPECT_TRUE(Coarse.IsEmpty);

    Values Ramp(1100);
    // Each sample equals its own index, so a value read after the removal tells how far the
    // samples moved.
    for (size_t i = 0; i < Ramp.size(); ++i) Ramp[i] = static_cast<float>(i);
    const Sample FineRamp = Fine(Ramp);
    Sample Long(FineRamp);
    // The 1000 samples asked for round down to 512, taken from Start. Index 0 then holds 512, and
    // the last index, 587, holds 1099.
    Long.Remove(0, 1000);
    ASSERT_EQ(Long.GetLength(), 1100 - 512);
    EXPECT_EQ(Long[0], 512.0f);
    EXPECT_EQ(Long[587], 1099.0f);

    Sample Pairs = Fine({1, 2, 3, 4, 5, 6});
    Pairs.Granularity = 2;
    // The region of 3 rounds down to 2, so 2 and 3 go while 4, the last sample in the region,
    // stays.
    Pairs.Remove(1, 4);
    EXPECT_EQ(ValuesOf(Pairs), Values({1, 4, 5, 6}));
}

TEST(SampleRegion, CopiesTheRegionIntoTheDestinationOnly) {
    const Sample Source = Fine({10, 20, 30, 40, 50});
    const Sample Seven = Fine({1, 2, 3, 4, 5, 6, 7});
    Sample Dest(Seven);
    // Set by hand so that the false expected below must come from GetRegion.
    Dest.IsEmpty = true;

    // All 3 samples arrive although the destination's granularity is 512: the rounding follows the
    // source, whose granularity is 1.
    Source.GetRegion(Dest, 1, 4);
    EXPECT_EQ(ValuesOf(Dest), Values({20, 30, 40}));
    EXPECT_FALSE(Dest.IsEmpty);
    EXPECT_EQ(Dest.Granularity, 512) << "the destination keeps its own granularity";
    EXPECT_EQ(ValuesOf(Source), Values({10, 20, 30, 40, 50}));
    EXPECT_FALSE(Source.IsEmpty);
}

TEST(SampleRegion, EmptyRegionLeavesZeroSamplesOfStorage) {
    const Sample Fine5 = Fine({10, 20, 30, 40, 50});
    // Being a copy it has granularity 512, so its region of 4 rounds to 0 and must behave like the
    // region from 2 to 2 of the fine buffer.
    const Sample Coarse5(Fine5);
    struct {
        const Sample *Source;
        int Start, End;
    } Cases[] = {{&Fine5, 2, 2}, {&Coarse5, 0, 4}};
    for (const auto &C : Cases) {
        Sample Dest = Fine({1, 2});
        C.Source->GetRegion(Dest, C.Start, C.End);
        EXPECT_NE(Dest.Data, nullptr);
        EXPECT_EQ(Dest.GetLength(), 0);
        EXPECT_TRUE(Dest.IsEmpty);
    }
}

// Out of memory in a rebuild leaves the buffer exactly as it was; a failing Expand also
// releases its temporary.
TEST(SampleRebuild, RunningOutOfMemoryLeavesTheBufferUntouched) {
    struct {
        const char *Name;
        long Skip;  // array allocations that succeed before the failing one
        std::function<void(Sample &)> Edit;
    } Cases[] = {
        {"Insert", 0, [](Sample &S) { S.Insert(Pair, 1); }}, {"Add", 0, [](Sample &S) { S.Add(S); }},
        {"Remove", 0, [](Sample &S) { S.Remove(0, 1); }},    {"Move", 0, [](Sample &S) { S.Move(1); }},
        {"CropTo", 0, [](Sample &S) { S.CropTo(1); }},       {"Shrink", 0, [](Sample &S) { S.Shrink(1); }},
        {"Expand", 1, [](Sample &S) { S.Expand(3); }},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        Sample S = Fine({10, 20, 30});
        const float *OldData = S.Data;
        // Armed after the fixture has its storage, so Skip counts only the arrays made by the
        // edit.
        AllocationProbe::FailArrayAfter(C.Skip);
        AllocationProbe::Watch();
        EXPECT_THROW(C.Edit(S), std::bad_alloc);
        AllocationProbe::StopWatching();
        // Restores normal allocation before the next case builds its fixture.
        AllocationProbe::Disarm();
        EXPECT_EQ(S.Data, OldData);
        EXPECT_EQ(ValuesOf(S), Values({10, 20, 30}));
        EXPECT_FALSE(S.IsEmpty);
        // Each array that was allocated before the failure must be freed again: one for Expand,
        // none for the others. A higher count would mean that the buffer's own storage went too.
        EXPECT_EQ(AllocationProbe::ReleasedCount, C.Skip) << "temporaries are released, the buffer is not";
    }
}

// EXPECT_DEATH takes a regular expression, so characters with a special meaning get a backslash:
// "Shrink(int)" becomes "Shrink\(int\)".
std::string Escaped(const std::string &Text) {
    std::string Out;
    for (char Ch : Text) {
        if (std::string(".^$|()[]{}*+?\\").find(Ch) != std::string::npos) Out += '\\';
        Out += Ch;
    }
    return Out;
}

// The standard report: "<file>:<line>: <operation>: Assertion `<condition>' failed."
std::string Report(const std::string &Operation, const std::string &Condition) {
    // The file and line are left out of the pattern, which is enough because EXPECT_DEATH looks
    // for a match anywhere in the error output.
    return Escaped(Operation + ": Assertion `" + Condition + "' failed.");
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(SampleDeathTest, BrokenPreconditionsStopWithTheStandardReport) {
    // End has to be below the length even though it is exclusive, so these operations cannot reach
    // the last sample: Remove(0, 3) on three samples is refused.
    const std::string Bounds = "End<GetLength() && Start<GetLength()";
    struct {
        const char *Name;
        std::function<void()> Call;
        std::string Operation, Condition;
    } Cases[] = {
        {"DataConstructorWithoutData", [] { Sample S(nullptr, 3); }, "Sample::Sample(float *, int)", "S"},
        {"InsertPastTheEnd",
         [] {
             Fine({1, 2, 3}).Insert(Pair, 4);
         },
         "void Sample::Insert(const Sample &, int)", "Pos<=GetLength()"},
        {"MixAtTheEnd",
         [] {
             // Mixing at the length is refused, while Insert accepts that position and appends.
             Fine({1, 2, 3}).Mix(Pair, 3);
         },
         "void Sample::Mix(const Sample &, int)", "Pos<GetLength()"},
        {"MixIntoNoStorage", [] { Sample(0).Mix(Pair, 0); }, "void Sample::Mix(const Sample &, int)",
         "Pos<GetLength()"},
        {"RemoveEndAtLength",
         [] {
             Fine({1, 2, 3}).Remove(0, 3);
         },
         "void Sample::Remove(int, int)", Bounds},
        {"RemoveStartAtLength",
         [] {
             Fine({1, 2, 3}).Remove(3, 2);
         },
         "void Sample::Remove(int, int)", Bounds},
        {"RemoveBackwards",
         [] {
             Fine({1, 2, 3}).Remove(2, 1);
         },
         "void Sample::Remove(int, int)", "Start<=End"},
        {"ReverseBoundsFirst",
         [] {
             // Breaks both conditions, as 4 is past the end and also greater than 3. The report
             // must name the bounds, which fixes the order of the two checks.
             Fine({1, 2, 3}).Reverse(4, 3);
         },
         "void Sample::Reverse(int, int)", Bounds},
        {"ReverseBackwards",
         [] {
             Fine({1, 2, 3}).Reverse(2, 0);
         },
         "void Sample::Reverse(int, int)", "Start<=End"},
        {"GetRegionBoundsFirst",
         [] {
             Sample D(0);
             Fine({1, 2, 3}).GetRegion(D, 5, 3);
         },
         "void Sample::GetRegion(Sample &, int, int)", Bounds},
        {"GetRegionBackwards",
         [] {
             Sample D(0);
             Fine({1, 2, 3}).GetRegion(D, 1, 0);
         },
         "void Sample::GetRegion(Sample &, int, int)", "Start<=End"},
        {"CropToLength",
         [] {
             Fine({1, 2, 3}).CropTo(3);
         },
         "void Sample::CropTo(int)", "NewLength<GetLength()"},
        {"ShrinkToNothing",
         [] {
             // The condition is on the resulting length: 3 - 3 gives 0, which is too small, and in
             // the next case 3 - (-1) gives 4, which is too large.
             Fine({1, 2, 3}).Shrink(3);
         },
         "void Sample::Shrink(int)", "NewLength>0 && NewLength<=GetLength()"},
        {"ShrinkByNegative",
         [] {
             Fine({1, 2, 3}).Shrink(-1);
         },
         "void Sample::Shrink(int)", "NewLength>0 && NewLength<=GetLength()"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        // The call runs in a child process, so its abort does not end the loop over the cases.
        EXPECT_DEATH(C.Call(), Report(C.Operation, C.Condition));
    }
}

}  // namespace
