// Buffer preconditions hold in every build: the assertion machinery is wanted even where
// the build type defines NDEBUG, so it is included with NDEBUG lifted, before anything else.
#undef NDEBUG
#include <cassert>

#include "audio/Sample.h"

#include <algorithm>
#include <cstring>
#include <memory>

// The report names the operation as callers know it ("const Sample &", not the
// compiler's "const Sample&"), so the text is given rather than taken from the compiler.
#define SAMPLE_REQUIRE(Cond, Op) ((Cond) ? static_cast<void>(0) : __assert_fail(#Cond, __FILE__, __LINE__, Op))

// A broken precondition's report quotes its condition as written here, so the layout tool
// leaves the rest of this file as it stands.
// clang-format off

namespace {

void ZeroFill(float *Data, int Length) {
    // memset wants a real pointer even for zero bytes, and storage may be absent.
    if (Length > 0) std::memset(Data, 0, sizeof(float) * static_cast<size_t>(Length));
}

}  // namespace

Sample::Sample(int Len) : IsEmpty(true), Granularity(1), Data(nullptr), Length(0) {
    if (Len != 0) Allocate(Len);
}

Sample::Sample(const Sample &Other) : IsEmpty(true), Granularity(512), Data(nullptr), Length(0) {
    Allocate(Other.Length);
    std::copy_n(Other.Data, Other.Length, Data);
    IsEmpty = Other.IsEmpty;
}

Sample::Sample(float *S, int Len) : IsEmpty(true), Granularity(512), Data(nullptr), Length(0) {
    SAMPLE_REQUIRE(S, "Sample::Sample(float *, int)");
    Allocate(Len);
    std::copy_n(S, Len, Data);
    IsEmpty = false;
}

Sample::~Sample() { Clear(); }

bool Sample::Allocate(int Size) {
    // Cleared first, so a failing new[] leaves an empty buffer behind, not a dangling one.
    Clear();
    Data = new float[Size];
    Length = Size;
    ZeroFill(Data, Length);
    return Data != nullptr;
}

void Sample::Clear() {
    IsEmpty = true;
    if (Data) {
        delete[] Data;
        Data = nullptr;
        Length = 0;
    }
}

void Sample::Zero() {
    IsEmpty = true;
    ZeroFill(Data, Length);
}

void Sample::Set(float Value) {
    IsEmpty = false;
    std::fill_n(Data, Length, Value);
}

// The rebuild step: the new array is filled before the old one goes, so an exception
// from new[] leaves the buffer as it was and a source that is this buffer stays readable.
namespace {

template <typename Fill>
void Rebuild(Sample &Buf, int NewLength, Fill &&FillNew) {
    std::unique_ptr<float[]> Fresh(new float[NewLength]);
    FillNew(Fresh.get());
    Buf.Clear();
    Buf.Data = Fresh.release();
    Buf.Length = NewLength;
}

}  // namespace

void Sample::Insert(const Sample &S, int Pos) {
    SAMPLE_REQUIRE(Pos<=GetLength(), "void Sample::Insert(const Sample &, int)");
    const int Added = S.Length;
    Rebuild(*this, Length + Added, [&](float *Fresh) {
        std::copy_n(Data, Pos, Fresh);
        std::copy_n(S.Data, Added, Fresh + Pos);
        std::copy(Data + Pos, Data + Length, Fresh + Pos + Added);
    });
}

void Sample::Add(const Sample &S) { Insert(S, GetLength()); }

void Sample::Mix(const Sample &S, int Pos) {
    SAMPLE_REQUIRE(Pos<GetLength(), "void Sample::Mix(const Sample &, int)");
    int At = Pos;
    for (int i = 0; i < S.Length; ++i) {
        Data[At] += S.Data[i];
        if (++At == Length) At = 0;
    }
}

void Sample::Remove(int Start, int End) {
    SAMPLE_REQUIRE(End<GetLength() && Start<GetLength(), "void Sample::Remove(int, int)");
    SAMPLE_REQUIRE(Start<=End, "void Sample::Remove(int, int)");
    if (Start < 0) Start = 0;
    const int Span = End - Start;
    const int Cut = Span - Span % Granularity;
    Rebuild(*this, Length - Cut, [&](float *Fresh) {
        std::copy_n(Data, Start, Fresh);
        std::copy(Data + Start + Cut, Data + Length, Fresh + Start);
    });
}

void Sample::Reverse(int Start, int End) {
    SAMPLE_REQUIRE(End<GetLength() && Start<GetLength(), "void Sample::Reverse(int, int)");
    SAMPLE_REQUIRE(Start<=End, "void Sample::Reverse(int, int)");
    std::reverse(Data + Start, Data + End);
}

void Sample::Move(int Offset) {
    int From = Offset;
    if (From < 0) From += Length;
    if (From >= Length) From -= Length;
    Rebuild(*this, Length, [&](float *Fresh) {
        std::copy(Data + From, Data + Length, Fresh);
        std::copy_n(Data, From, Fresh + (Length - From));
    });
}

void Sample::GetRegion(Sample &Dest, int Start, int End) const {
    SAMPLE_REQUIRE(End<GetLength() && Start<GetLength(), "void Sample::GetRegion(Sample &, int, int)");
    SAMPLE_REQUIRE(Start<=End, "void Sample::GetRegion(Sample &, int, int)");
    const int Span = End - Start;
    const int Count = Span - Span % Granularity;
    Dest.Allocate(Count);
    for (int i = 0; i < Count; ++i) Dest.Set(i, Data[Start + i]);
}

void Sample::CropTo(int NewLength) {
    SAMPLE_REQUIRE(NewLength<GetLength(), "void Sample::CropTo(int)");
    Rebuild(*this, NewLength, [&](float *Fresh) { std::copy_n(Data, NewLength, Fresh); });
}

void Sample::Shrink(int Amount) {
    const int NewLength = Length - Amount;
    SAMPLE_REQUIRE(NewLength>0 && NewLength<=GetLength(), "void Sample::Shrink(int)");
    Rebuild(*this, NewLength, [&](float *Fresh) { std::copy_n(Data, NewLength, Fresh); });
}

void Sample::Expand(int Amount) {
    Sample Tail(Amount);
    Tail.Zero();
    Insert(Tail, GetLength());
}
