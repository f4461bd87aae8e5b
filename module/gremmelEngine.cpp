#include "module/gremmelEngine.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "lsys/ClassicFormat.h"
#include "module/ClockWalk.h"
#include "module/NoteTable.h"
#include "module/SignalFill.h"

namespace {

constexpr float TriggerLevel = gremmelEngine::TriggerLevel;

// The table interval (NoteTable[j], NoteTable[j + 1]] that holds f, or Keep when none
// does. f stays in double: rounding it to float first would move it across a bound.
// Only the rising entries 0 to 127 can bound an interval (the silent ones after them
// never lie above f), so a binary search over them finds the one a scan of all would.
int FindNote(double f, int Keep) {
    constexpr int Top = 127;
    if (!(NoteTable[0] < f && f <= NoteTable[Top])) return Keep;
    // NoteTable[Low] < f <= NoteTable[High] holds throughout.
    int Low = 0, High = Top;
    while (High - Low > 1) {
        const int Mid = (Low + High) / 2;
        if (NoteTable[Mid] < f)
            Low = Mid;
        else
            High = Mid;
    }
    return Low;
}

// "+" and "-" on a pointer a patch may have left at the edge of int: wrap, never overflow.
int Nudge(int Pointer, int By) { return static_cast<int>(static_cast<unsigned>(Pointer) + static_cast<unsigned>(By)); }

// A pattern's length as the player counts it.
int LengthOf(const std::string &Pattern) {
    return Pattern.size() > static_cast<std::string::size_type>(INT_MAX) ? INT_MAX : static_cast<int>(Pattern.size());
}

// The step's move: the position goes on (to 0 past the end, or from a position a patch
// left below -1, without overflowing) and the symbol there acts. True when the note's
// frequency changed.
inline bool PlaySymbol(const float *Table, const char *Symbols, int Length, bool Cut, int Note, int &Pos, int &Pointer,
                       float &Frequency, float &Trigger) {
    Pos = (Pos < -1 || Pos >= Length) ? 0 : Pos + 1;
    if (Pos >= Length) return false;
    switch (Symbols[Pos]) {
    case '!':
        Pointer = Note;
        break;
    case '+':
        Pointer = Nudge(Pointer, 1);
        break;
    case '-':
        Pointer = Nudge(Pointer, -1);
        break;
    case 'O': {
        // The true remainder, so a pointer driven below 0 still plays a note.
        int Index = Pointer % NoteTableSize;
        if (Index < 0) Index += NoteTableSize;
        Frequency = Table[Index];
        Trigger = 1.0f;
        return true;
    }
    case 'o':
        Trigger = 0.0f;
        if (!Cut) break;
        Frequency = 0.0f;
        return true;
    default:
        break;
    }
    return false;
}

// PlaySymbol, and whether the outputs now differ from the bits given.
inline bool PlaySymbolChanges(const float *Table, const char *Symbols, int Length, bool Cut, int Note, int &Pos,
                              int &Pointer, float &Frequency, float &Trigger, uint32_t FrequencyBefore,
                              uint32_t TriggerBefore) {
    PlaySymbol(Table, Symbols, Length, Cut, Note, Pos, Pointer, Frequency, Trigger);
    uint32_t f, t;
    std::memcpy(&f, &Frequency, sizeof f);
    std::memcpy(&t, &Trigger, sizeof t);
    return f != FrequencyBefore || t != TriggerBefore;
}

#if defined(__x86_64__) && defined(__GNUC__)
// FindEdge eight samples a compare, where the processor has AVX; Moves is the ordered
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
    for (; i + 8 <= To; i += 8)
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + i), Level, Moves))) break;
    for (; i < To; ++i)
        if (Moves == _CMP_LT_OQ ? t[i] < TriggerLevel : t[i] >= TriggerLevel) return i;
    return To;
}
#endif

// The first sample in [From, To) at which the trigger latch changes: below TriggerLevel
// while it is high, at or above it while it is low (a NaN changes nothing). To when none.
int FindEdge(const float *t, int From, int To, bool High) {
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
    for (; i < To; ++i)
        if (High ? t[i] < TriggerLevel : t[i] >= TriggerLevel) return i;
    return To;
}

// The outputs hold one value over a stretch.
void Fill(float *Out, int From, int To, float v) { SignalFill::Fill(Out + From, static_cast<uint32_t>(To - From), v); }

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The player's state in locals while a block or a stretch runs, so the loops read and
// write no members (and no port buffer can alias them); the engine takes it back once at
// the end. Patterns change only between calls, so the played string is taken once.
struct Playhead {
    explicit Playhead(gremmelEngine &e)
        : Period(e.SamplePeriod), Step(OwnStep(e)), Cut(e.NoteCut), Time(e.Clock), Pos(e.Position),
          Frequency(e.OutFrequency), Trigger(e.OutTrigger), High(e.Triggered), Pointer(e.NotePointer), Note(e.InNote),
          Table(e.Notes.Frequencies), Lookup(e.Notes) {
        // Under a host clock a clock a patch left at infinity or NaN starts from 0.
        if (e.HostClock && !(Time < Step)) Time = 0.0f;
        const std::string &Pattern = e.Patterns[e.Current].CurrentString;
        Symbols = Pattern.data();
        Length = LengthOf(Pattern);
        gremmelEngine::StepStretch &Learnt = e.FromZero;
        if (!(Learnt.Period == Period)) {
            // Another period (a host that initialised the module again): learnt anew.
            Learnt = gremmelEngine::StepStretch();
            Learnt.Period = Period;
            for (int k = 1; k < Learnt.Early; ++k) Learnt.Clocks[k] = Learnt.Clocks[k - 1] + Period;
        }
        Clocks = Learnt.Clocks;
        StretchStep = Learnt.Step;
        StretchAdds = Learnt.Adds;
        StretchReached = Learnt.Reached;
        // The clock left by the last call is the one its count was taken for.
        Since = Learnt.Since >= 0 && Time == Learnt.At ? Learnt.Since : Time == 0.0f ? 0 : -1;
    }

    void WriteBack(gremmelEngine &e) const {
        e.Clock = Time;
        e.Position = Pos;
        e.OutFrequency = Frequency;
        e.OutTrigger = Trigger;
        e.Triggered = High;
        e.NotePointer = Pointer;
        e.InNote = Note;
        e.FromZero.Step = StretchStep;
        e.FromZero.Adds = StretchAdds;
        e.FromZero.Reached = StretchReached;
        e.FromZero.Since = Since;
        e.FromZero.At = Time;
    }

    // A host clock: the own clock never reaches an infinite step time.
    static float OwnStep(const gremmelEngine &e) {
        return e.HostClock ? std::numeric_limits<float>::infinity() : e.StepTime;
    }

    // The stretch from one step to the next is known for this step time.
    bool Remembered() const { return StretchAdds > 0 && StretchStep == Step; }

    void Count(int Adds) {
        if (Since >= 0) Since = Since > INT_MAX - Adds ? -1 : Since + Adds;
    }

    // Adds Period to Time up to Count times, as ClockWalk::Walk, starting from the early
    // clocks learnt when the count from 0 is known.
    int Walk(int Count) {
        int Done = 0;
        constexpr int Early = gremmelEngine::StepStretch::Early;
        if (Since >= 0 && Since < Early - 1) {
            const int Last = Count < Early - 1 - Since ? Since + Count : Early - 1;
            int k = Since + 1;
            if (!(Clocks[Last] < Step)) {
                while (Clocks[k] < Step) ++k;
            } else {
                k = Last;
            }
            Time = Clocks[k];
            Done = k - Since;
            if (!(Time < Step) || Done == Count) return Done;
        }
        return Done + ClockWalk::Walk(Time, Period, Count - Done, Step);
    }

    // One step: the clock starts again and the next symbol acts.
    void StepOn() {
        Time = 0.0f;
        Since = 0;
        PlaySymbol(Table, Symbols, Length, Cut, Note, Pos, Pointer, Frequency, Trigger);
    }

    // A rising edge on "trigger in", f the decoded "note in": a step follows in the same sample.
    void Restart(double f) {
        Note = Lookup.Entry(f, Note);
        Pos = -1;
        Time = Step;
        High = true;
    }

    // Up to Left samples with the trigger latch left alone, stopping after the step that
    // changes an output. Returns the samples gone over. Each stretch from a step to the
    // next is the remembered one or walked by ClockWalk, with the very sums of adding the
    // period sample by sample; a clock, period or step time that is no ordinary number
    // (from a patch) is added sample by sample.
    int ToChange(int Left) {
        const uint32_t FrequencyBefore = Bits(Frequency), TriggerBefore = Bits(Trigger);
        int Done = 0;
        while (Done < Left) {
            const float Before = Time;
            int Adds;
            if (!ClockWalk::Applies(Time, Period, Step)) {
                Time = Time + Period;
                Adds = 1;
            } else if (Since >= 0 && Remembered() && Since < StretchAdds && StretchAdds - Since <= Left - Done) {
                // (A clock that ran past the remembered stretch under another step time steps
                // at once: the walk finds that.)
                Adds = StretchAdds - Since;
                Time = StretchReached;
            } else {
                Adds = Walk(Left - Done);
            }
            Done += Adds;
            Count(Adds);
            if (Time < Step) continue;
            // The clock only rises from 0, so one that was below Step before these additions
            // was below it all the way: its count is the stretch to remember.
            if (Since > 0 && Before < Step) {
                StretchStep = Step;
                StretchAdds = Since;
                StretchReached = Time;
            }
            StepOn();
            if (Bits(Frequency) != FrequencyBefore || Bits(Trigger) != TriggerBefore) break;
        }
        return Done;
    }

    const float *Clocks;  // the early clocks learnt for this period
    // The stretch from a step to the next, when known for StretchStep.
    float StretchStep;
    int StretchAdds;
    float StretchReached;
    const char *Symbols;
    int Length;
    const float Period, Step;
    const bool Cut;
    float Time;
    int Pos;
    float Frequency, Trigger;
    bool High;
    int Pointer, Note;
    const float *Table;
    const gremmelEngine::NoteMap &Lookup;
    int Since;  // samples since the clock last started from 0; -1: unknown
};

}  // namespace

int gremmelEngine::NoteMap::Entry(double f, int Keep) const {
    if (!Entries) return FindNote(f, Keep);
    // Nearest: a note's own frequency is that note.
    if (!(NoteTable[0] < f && f <= NoteTable[127])) return Keep;
    const long m = std::lround(69.0 + 12.0 * std::log2(f / 440.0));
    return Entries[m < 0 ? 0 : m > 127 ? 127 : m];
}

gremmelEngine::gremmelEngine() : gremmelEngine(RandomSource::Standard()) {}

gremmelEngine::gremmelEngine(RandomSource &Random) : SamplePeriod(1.0f), Triggered(false) {
    Info.Name = "gremmel";
    Info.Width = 223;
    Info.Height = 242;
    Info.NumInputs = 2;
    Info.NumOutputs = 2;
    Info.PortTips.push_back("note in");
    Info.PortTips.push_back("trigger in");
    Info.PortTips.push_back("note out");
    Info.PortTips.push_back("trigger out");
    for (LSys &p : Patterns) p.RandomiseRules(Random);
    Version = 2;
}

gremmelEngine::~gremmelEngine() = default;

PluginInfo &gremmelEngine::Initialise(const HostInfo *h) {
    PluginInfo &Result = TavrinPlugin::Initialise(h);
    SamplePeriod = static_cast<float>(1.0 / static_cast<double>(h->SampleRate));
    return Result;
}

void gremmelEngine::SetMutation(float m) { Mutation = static_cast<int>(static_cast<double>(m) * 100.0); }

float gremmelEngine::GetMutation() { return static_cast<float>(Mutation) * 0.01f; }

void gremmelEngine::Run() {
    Sample *NoteOut = Outputs[0];
    Sample *TriggerOut = Outputs[1];
    const Sample *NoteIn = Inputs[0];
    const Sample *TriggerIn = Inputs[1];
    const int Count = Host->BufferSize;
    if (Count > 0) {
        if (NoteOut) NoteOut->IsEmpty = false;
        if (TriggerOut) TriggerOut->IsEmpty = false;
    }
    Run(NoteIn ? NoteIn->Data : nullptr, TriggerIn ? TriggerIn->Data : nullptr, NoteOut ? NoteOut->Data : nullptr,
        TriggerOut ? TriggerOut->Data : nullptr, Count);
}

void gremmelEngine::Run(const float *NoteInData, const float *TriggerInData, float *NoteOutData, float *TriggerOutData,
                        int Count) {
    Playhead p(*this);
    // The encoded note changes only with the frequency, so it is formed there.
    float Pitch = EncodePitch(p.Frequency);
    // Stretches of a few samples are cheaper to add up one by one than to walk.
    constexpr int ShortStretch = 16;
    if (!(p.Remembered() && p.StretchAdds < ShortStretch)) {
        // The outputs hold still from one change to the next, so each such stretch is filled
        // at once; "trigger in" is read once, for the samples where the latch moves.
        int i = 0;
        while (i < Count) {
            // An unconnected "trigger in" reads 0.0, which lowers a high latch at once.
            const int Edge = TriggerInData ? FindEdge(TriggerInData, i, Count, p.High) : p.High ? i : Count;
            while (i < Edge) {
                const float Shown = p.Trigger;
                const int n = p.ToChange(Edge - i);
                if (NoteOutData) Fill(NoteOutData, i, i + n, Pitch);
                if (TriggerOutData) Fill(TriggerOutData, i, i + n, Shown);
                Pitch = EncodePitch(p.Frequency);
                i += n;
            }
            if (i == Count) break;
            // The latch moves here: the sample as the loop below plays it.
            if (NoteOutData) NoteOutData[i] = Pitch;
            if (TriggerOutData) TriggerOutData[i] = p.Trigger;
            p.Time = p.Time + p.Period;
            if (p.High)
                p.High = false;
            else
                p.Restart(NoteInData ? DecodePitch(NoteInData[i]) : 0.0);
            if (!(p.Time < p.Step)) {
                p.StepOn();
                Pitch = EncodePitch(p.Frequency);
            } else {
                p.Count(1);
            }
            ++i;
        }
    } else {
        // Steps a few samples apart: sample by sample.
        for (int i = 0; i < Count; ++i) {
            p.Time = p.Time + p.Period;
            if (NoteOutData) NoteOutData[i] = Pitch;
            if (TriggerOutData) TriggerOutData[i] = p.Trigger;
            const float t = TriggerInData ? TriggerInData[i] : 0.0f;
            if (t < TriggerLevel)
                p.High = false;
            else if (t >= TriggerLevel && !p.High)
                p.Restart(NoteInData ? DecodePitch(NoteInData[i]) : 0.0);
            if (!(p.Time < p.Step)) {
                p.StepOn();
                Pitch = EncodePitch(p.Frequency);
            }
        }
        p.Since = -1;
    }
    p.WriteBack(*this);
}

void gremmelEngine::WalkQuietly(int n) {
    if (ClockWalk::Applies(Clock, SamplePeriod, 0.0f)) {
        ClockWalk::Walk(Clock, SamplePeriod, n, std::numeric_limits<float>::infinity());
        FromZero.Stride.Learn(Clock, SamplePeriod);
    } else {
        for (int i = 0; i < n; ++i) Clock = Clock + SamplePeriod;
    }
}

int gremmelEngine::AdvanceOver(int Count, float NoteIn, float TriggerIn) {
    if (Count <= 0) return 0;
    StepStretch &s = FromZero;
    // Steps the remembered stretch apart, with no rising edge: from step to step at once
    // until an output changes. The sums are those the long way adds up:
    // each stretch ends on the step (the clock starts again from 0), and what is left of
    // the last one is the clock the early ones or the walk give.
    if (!(TriggerIn >= TriggerLevel && !Triggered) && !HostClock && s.Since >= 0 && Clock == s.At &&
        s.Period == SamplePeriod && s.Adds > 0 && s.Step == StepTime && s.Since < s.Adds &&
        ClockWalk::Applies(Clock, SamplePeriod, StepTime)) {
        if (TriggerIn < TriggerLevel) Triggered = false;
        const std::string &Pattern = Patterns[Current].CurrentString;
        const uint32_t FrequencyBefore = Bits(OutFrequency), TriggerBefore = Bits(OutTrigger);
        // Step after step in locals, written back once: most steps change no output.
        const float *Table = Notes.Frequencies;
        const char *Symbols = Pattern.data();
        const int Length = LengthOf(Pattern), Adds = s.Adds;
        int Pos = Position, Pointer = NotePointer, Done = 0;
        float Frequency = OutFrequency, Trigger = OutTrigger;
        bool Changed = false;
        if (Adds - s.Since <= Count) {
            Done = Adds - s.Since;
            Changed = PlaySymbolChanges(Table, Symbols, Length, NoteCut, InNote, Pos, Pointer, Frequency, Trigger,
                                        FrequencyBefore, TriggerBefore);
            while (!Changed && Adds <= Count - Done) {
                Done += Adds;
                Changed = PlaySymbolChanges(Table, Symbols, Length, NoteCut, InNote, Pos, Pointer, Frequency, Trigger,
                                            FrequencyBefore, TriggerBefore);
            }
            Clock = 0.0f;
            s.Since = 0;
            s.At = 0.0f;
            Position = Pos;
            NotePointer = Pointer;
            OutFrequency = Frequency;
            OutTrigger = Trigger;
            if (Changed) return Done;
        }
        const int Left = Count - Done;
        if (s.Since + Left < s.Early)
            Clock = s.Clocks[s.Since + Left];
        else
            ClockWalk::Walk(Clock, SamplePeriod, Left, StepTime);
        s.Since += Left;
        s.At = Clock;
        return Count;
    }
    return AdvanceStepping(Count, NoteIn, TriggerIn);
}

int gremmelEngine::AdvanceStepping(int Count, float NoteIn, float TriggerIn) {
    Playhead p(*this);
    int Done = 0;
    // Inputs that hold still can move the latch on the first sample only.
    if (TriggerIn < TriggerLevel) {
        p.High = false;
    } else if (TriggerIn >= TriggerLevel && !p.High) {
        p.Restart(DecodePitch(NoteIn));
        p.StepOn();
        Done = 1;
    }
    if (Bits(p.Frequency) == Bits(OutFrequency) && Bits(p.Trigger) == Bits(OutTrigger))
        Done += p.ToChange(Count - Done);
    p.WriteBack(*this);
    return Done;
}

int gremmelEngine::NextLatchChange(const float *TriggerIn, int From, int To) const {
    if (From >= To) return To;
    if (!TriggerIn) return Triggered ? From : To;
    return FindEdge(TriggerIn, From, To, Triggered);
}

void gremmelEngine::Step() {
    const std::string &Pattern = Patterns[Current].CurrentString;
    // The clock starts again from 0: no addition made since.
    Clock = 0.0f;
    FromZero.Since = 0;
    FromZero.At = 0.0f;
    PlaySymbol(Notes.Frequencies, Pattern.data(), LengthOf(Pattern), NoteCut, InNote, Position, NotePointer,
               OutFrequency, OutTrigger);
}

void gremmelEngine::Hold(float *NoteOut, float *TriggerOut, int n) {
    OutTrigger = 0.0f;
    if (NoteCut) OutFrequency = 0.0f;
    Run(nullptr, nullptr, NoteOut, TriggerOut, n);
    Triggered = true;
}

bool gremmelEngine::Breed(RandomSource &Random) {
    // The offspring are grown apart and take their places together, so running out of
    // memory part-way leaves every pattern as it was.
    LSys Offspring[4];
    for (int i = 0; i < 4; ++i) {
        if (i == Current) continue;
        Offspring[i] = Patterns[Current].Mutate(Mutation, Random);
        // An offspring that would outgrow the bound refuses the whole Breed, before it grows.
        if (Offspring[i].GrownLength(Generations, LSys::LongestString) > LSys::LongestString) return false;
        for (int g = 0; g < Generations; ++g) {
            std::string Next = Offspring[i].Rewritten();
            // A step that changes nothing changes nothing ever after: stop there, so a
            // generation count loaded from a damaged patch cannot stall the module.
            if (Next == Offspring[i].CurrentString) break;
            Offspring[i].CurrentString.swap(Next);
        }
    }
    // The replaced patterns move into the state before; only the parent, which stays,
    // is copied. Without room for that copy the state is not kept and Breed goes on.
    PatternHistory::State Before;
    bool Taken = true;
    try {
        Before.Patterns[Current] = Patterns[Current];
    } catch (const std::bad_alloc &) {
        Taken = false;
    }
    Before.Generations = Generations;
    for (int i = 0; i < 4; ++i) {
        if (i == Current) continue;
        std::swap(Patterns[i], Offspring[i]);
        std::swap(Before.Patterns[i], Offspring[i]);
    }
    Keep(std::move(Before), Taken);
    for (int i = 0; i < 4; ++i) ShowPattern(i);
    return true;
}

bool gremmelEngine::Clear(RandomSource &Random) {
    // Drawn apart in the same order as in place, and placed together, so running out of
    // memory part-way leaves every pattern as it was. The old ones become the state before.
    PatternHistory::State Before;
    for (LSys &p : Before.Patterns) {
        p.RandomiseRules(Random);
        if (p.GrownLength(1, LSys::LongestString) > LSys::LongestString) return false;
        p.Process();
    }
    for (int i = 0; i < 4; ++i) std::swap(Patterns[i], Before.Patterns[i]);
    Before.Generations = Generations;
    Generations = 1;
    Keep(std::move(Before), true);
    for (int i = 0; i < 4; ++i) ShowPattern(i);
    return true;
}

void gremmelEngine::Push() {
    // All four new strings exist before any pattern changes, so running out of memory
    // part-way leaves the patterns and Generations as they were.
    std::string Grown[4];
    for (int i = 0; i < 4; ++i) Grown[i] = Patterns[i].Rewritten();
    // The state before takes the old strings themselves and copies of the rules, which
    // Push leaves alone. Without room for the copies it is not kept and Push goes on.
    PatternHistory::State Before;
    bool Taken = true;
    try {
        for (int i = 0; i < 4; ++i) {
            Before.Patterns[i].RuleHeads = Patterns[i].RuleHeads;
            Before.Patterns[i].RuleBodies = Patterns[i].RuleBodies;
            Before.Patterns[i].NumRules = Patterns[i].NumRules;
        }
    } catch (const std::bad_alloc &) {
        Taken = false;
    }
    Before.Generations = Generations;
    for (int i = 0; i < 4; ++i) {
        Patterns[i].CurrentString.swap(Grown[i]);
        Before.Patterns[i].CurrentString.swap(Grown[i]);
    }
    ++Generations;
    Keep(std::move(Before), Taken);
    for (int i = 0; i < 4; ++i) ShowPattern(i);
}

bool gremmelEngine::Undo() {
    if (!History.Undo(Patterns, Generations)) return false;
    for (int i = 0; i < 4; ++i) ShowPattern(i);
    return true;
}

bool gremmelEngine::Redo() {
    if (!History.Redo(Patterns, Generations)) return false;
    for (int i = 0; i < 4; ++i) ShowPattern(i);
    return true;
}

void gremmelEngine::Keep(PatternHistory::State &&Before, bool Taken) noexcept {
    if (Taken)
        History.Record(std::move(Before));
    else
        History.DropRedo();
}

void gremmelEngine::StreamOut(std::ostream &s) {
    // The classic format keeps the text the same bytes whatever locale and flags the
    // host's stream carries; the stream gets its own settings back at the end.
    ClassicFormat Format(s);
    s << Version << ' ';
    if (Version > 1) {
        PlayerState::Write(s);
        for (LSys &p : Patterns) p.StreamOut(s);
    }
}

bool gremmelEngine::Load(std::istream &s) {
    ClassicFormat Format(s);
    bool Taken = false;
    int v = 0;
    s >> v;
    if (v > 1) {
        // Everything is read into temporaries and applied only when the whole text read
        // cleanly, so a truncated or damaged patch leaves the module as it was. A selected
        // pattern outside the four is refused the same way: the player and Breed index
        // the patterns with it.
        PlayerState Loaded;
        Loaded.Read(s);
        LSys LoadedPatterns[4];
        for (LSys &p : LoadedPatterns) {
            if (!s) break;
            p.StreamIn(s);
        }
        if (!s.fail() && Loaded.Current >= 0 && Loaded.Current <= 3) {
            static_cast<PlayerState &>(*this) = Loaded;
            for (int i = 0; i < 4; ++i) {
                Patterns[i] = std::move(LoadedPatterns[i]);
                ShowPattern(i);
            }
            Taken = true;
        }
    }
    ShowValues();
    return Taken;
}
