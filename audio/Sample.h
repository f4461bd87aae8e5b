// One block of a signal: the buffer in which audio travels between modules.
// A plain value type that owns its sample array exclusively (allocated with new[],
// released with delete[]). Ports touch it only through single-sample access; the
// editing operations rebuild the storage at its exact new size.
#pragma once

class Sample {
public:
    explicit Sample(int Len);
    Sample(const Sample &Other);
    Sample(float *S, int Len);
    ~Sample();

    // The system never assigns buffers; forbidding it keeps ownership obvious.
    Sample &operator=(const Sample &) = delete;

    bool Allocate(int Size);
    void Clear();
    void Zero();
    void Set(float Value);
    int GetLength() const { return Length; }

    // Single-sample access: no bounds test, the caller keeps 0 <= Index < Length.
    float operator[](int Index) const { return Data[Index]; }
    void Set(int Index, float Value) {
        IsEmpty = false;
        Data[Index] = Value;
    }

    // Whole-buffer editing.
    void Insert(const Sample &S, int Pos);
    void Add(const Sample &S);
    void Mix(const Sample &S, int Pos);
    void Remove(int Start, int End);
    void Reverse(int Start, int End);
    void Move(int Offset);
    void GetRegion(Sample &Dest, int Start, int End) const;
    void CropTo(int NewLength);
    void Shrink(int Amount);
    void Expand(int Amount);

    bool IsEmpty;
    int Granularity;
    float *Data;
    int Length;
};
