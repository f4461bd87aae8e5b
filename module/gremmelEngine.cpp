#include "module/gremmelEngine.h"

#include <climits>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lsys/ClassicFormat.h"
#include "module/ClockWalk.h"
#include "module/NoteTable.h"

namespace {

constexpr float TriggerLevel = 0.01f;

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

// The first sample in [From, To) at which the trigger latch changes: below TriggerLevel
// while it is high, at or above it while it is low (a NaN changes nothing). To when none.
int FindEdge(const float *t, int From, int To, bool High) {
    int i = From;
#if defined(__SSE2__)
    // Four samples a compare; the ordered compares leave a NaN as it is.
    const __m128 Level = _mm_set1_ps(TriggerLevel);
    for (; i + 4 <= To; i += 4) {
        const __m128 v = _mm_loadu_ps(t + i);
        if (_mm_movemask_ps(High ? _mm_cmplt_ps(v, Level) : _mm_cmpge_ps(v, Level))) break;
    }
#endif
    for (; i < To; ++i)
        if (High ? t[i] < TriggerLevel : t[i] >= TriggerLevel) return i;
    return To;
}

// The outputs hold one value over a stretch.
void Fill(float *Out, int From, int To, float v) {
    int i = From;
#if defined(__SSE2__)
    const __m128 x = _mm_set1_ps(v);
    for (; i + 4 <= To; i += 4) _mm_storeu_ps(Out + i, x);
#endif
    for (; i < To; ++i) Out[i] = v;
}

}  // namespace

gremmelEngine::gremmelEngine() : gremmelEngine(RandomSource::Standard()) {}

gremmelEngine::gremmelEngine(RandomSource &Random)
    : SamplePeriod(1.0f), StepTime(0.5f), Clock(0.0f), Position(0), NoteCut(false), Current(0), Generations(0),
      Mutation(2), OutFrequency(0.0f), OutTrigger(0.0f), Triggered(false), NotePointer(64), InNote(64) {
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
    // Patterns change only between blocks, so the played string and the player's state
    // are taken once and the state written back once: the loop reads and writes nothing
    // but locals and the arrays, and allocates nothing.
    const std::string &Pattern = Patterns[Current].CurrentString;
    const char *const Symbols = Pattern.data();
    const int Length =
        Pattern.size() > static_cast<std::string::size_type>(INT_MAX) ? INT_MAX : static_cast<int>(Pattern.size());

    const float Period = SamplePeriod;
    const float Step = StepTime;
    const bool Cut = NoteCut;
    float Time = Clock;
    int Pos = Position;
    float Frequency = OutFrequency;
    float Trigger = OutTrigger;
    bool High = Triggered;
    int Pointer = NotePointer;
    int Note = InNote;
    // The encoded note changes only with the frequency, so it is formed there.
    float Pitch = EncodePitch(Frequency);

    // One step: the clock starts again and the next symbol acts.
    auto StepOn = [&] {
        Time = 0.0f;
        // Same as "up by one, then 0 if beyond the end or negative", without
        // overflowing a position loaded from a patch.
        Pos = (Pos < -1 || Pos >= Length) ? 0 : Pos + 1;
        if (Pos >= Length) return;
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
            Frequency = NoteTable[Index];
            Pitch = EncodePitch(Frequency);
            Trigger = 1.0f;
            break;
        }
        case 'o':
            if (Cut) {
                Frequency = 0.0f;
                Pitch = EncodePitch(Frequency);
            }
            Trigger = 0.0f;
            break;
        default:
            break;
        }
    };
    auto Restart = [&](int i) {
        Note = FindNote(NoteInData ? DecodePitch(NoteInData[i]) : 0.0, Note);
        Pos = -1;
        Time = Step;
        High = true;
    };

    // Stretches of a few samples are cheaper to add up one by one than to walk.
    constexpr int ShortStretch = 16;
    const bool Short = FromZero.Period == Period && FromZero.Step == Step && FromZero.Adds < ShortStretch;
    if (ClockWalk::Applies(Time, Period, Step) && !Short) {
        // The outputs hold still between steps, so each stretch up to the next step or
        // trigger edge is filled at once, and the clock is moved over it by ClockWalk,
        // which gives the same single-precision sums as adding sample by sample.
        // Samples since the clock last started from 0, when known (-1 when not): the
        // stretch to the next step is then the remembered one less those.
        const bool Same = FromZero.Period == Period && FromZero.Step == Step;
        int Since = Same && FromZero.Since >= 0 && Time == FromZero.At ? FromZero.Since : Time == 0.0f ? 0 : -1;
        int i = 0;
        while (i < Count) {
            float Reached = Time;
            const int Left = Count - i;
            int Adds;
            // (A clock that ran past the remembered stretch under another step time steps at
            // once: the walk finds that.)
            if (Since >= 0 && FromZero.Period == Period && FromZero.Step == Step && Since < FromZero.Adds &&
                FromZero.Adds - Since <= Left) {
                Adds = FromZero.Adds - Since;
                Reached = FromZero.Reached;
            } else {
                Adds = ClockWalk::Walk(Reached, Period, Left, Step);
                if (Since == 0 && !(Reached < Step)) FromZero = {Period, Step, Adds, Reached, -1, 0.0f};
            }
            // The last sample of the stretch: the step's, or the block's last.
            int Last = i + Adds - 1;
            int Edge = Last + 1;
            if (TriggerInData) Edge = FindEdge(TriggerInData, i, Last + 1, High);
            if (Edge <= Last) Last = Edge;
            if (NoteOutData) Fill(NoteOutData, i, Last + 1, Pitch);
            if (TriggerOutData) Fill(TriggerOutData, i, Last + 1, Trigger);
            if (Edge <= Last) {
                if (High) {
                    High = false;
                    Time = Last == i + Adds - 1 ? Reached : ClockWalk::Advance(Time, Period, Last - i + 1);
                } else {
                    Restart(Last);
                }
            } else {
                Time = Reached;
            }
            if (!(Time < Step)) {
                StepOn();
                Since = 0;
            } else if (Since >= 0) {
                Since += Last - i + 1;
            }
            i = Last + 1;
        }
        FromZero.Since = Since;
        FromZero.At = Time;
    } else {
        // Steps a few samples apart, or a clock, period or step time that is not an
        // ordinary number (from a patch): sample by sample.
        FromZero.Since = -1;
        for (int i = 0; i < Count; ++i) {
            Time = Time + Period;
            if (NoteOutData) NoteOutData[i] = Pitch;
            if (TriggerOutData) TriggerOutData[i] = Trigger;
            const float t = TriggerInData ? TriggerInData[i] : 0.0f;
            if (t < TriggerLevel)
                High = false;
            else if (t >= TriggerLevel && !High)
                Restart(i);
            if (!(Time < Step)) StepOn();
        }
    }

    Clock = Time;
    Position = Pos;
    OutFrequency = Frequency;
    OutTrigger = Trigger;
    Triggered = High;
    NotePointer = Pointer;
    InNote = Note;
}

void gremmelEngine::Breed(RandomSource &Random) {
    // The offspring are grown apart and take their places together, so running out of
    // memory part-way leaves every pattern as it was.
    LSys Offspring[4];
    for (int i = 0; i < 4; ++i) {
        if (i == Current) continue;
        Offspring[i] = Patterns[Current].Mutate(Mutation, Random);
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
}

void gremmelEngine::Clear(RandomSource &Random) {
    // Drawn apart in the same order as in place, and placed together, so running out of
    // memory part-way leaves every pattern as it was. The old ones become the state before.
    PatternHistory::State Before;
    for (LSys &p : Before.Patterns) {
        p.RandomiseRules(Random);
        p.Process();
    }
    for (int i = 0; i < 4; ++i) std::swap(Patterns[i], Before.Patterns[i]);
    Before.Generations = Generations;
    Generations = 1;
    Keep(std::move(Before), true);
    for (int i = 0; i < 4; ++i) ShowPattern(i);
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
        s << ' ' << static_cast<double>(StepTime) << ' ' << static_cast<double>(Clock) << ' ' << Position << ' '
          << (NoteCut ? 1 : 0) << ' ' << Current << ' ' << Generations << ' ' << Mutation << ' '
          << static_cast<double>(OutFrequency) << ' ' << static_cast<double>(OutTrigger) << ' ' << NotePointer << ' '
          << InNote << '\n'
          << std::flush;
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
        float LoadStepTime = 0.0f, LoadClock = 0.0f, LoadFrequency = 0.0f, LoadTrigger = 0.0f;
        int LoadPosition = 0, LoadCurrent = 0, LoadGenerations = 0, LoadMutation = 0;
        int LoadPointer = 0, LoadNote = 0;
        bool LoadNoteCut = false;
        s >> LoadStepTime >> LoadClock >> LoadPosition >> LoadNoteCut >> LoadCurrent >> LoadGenerations >>
            LoadMutation >> LoadFrequency >> LoadTrigger >> LoadPointer >> LoadNote;
        LSys Loaded[4];
        for (LSys &p : Loaded) {
            if (!s) break;
            p.StreamIn(s);
        }
        if (!s.fail() && LoadCurrent >= 0 && LoadCurrent <= 3) {
            StepTime = LoadStepTime;
            Clock = LoadClock;
            Position = LoadPosition;
            NoteCut = LoadNoteCut;
            Current = LoadCurrent;
            Generations = LoadGenerations;
            Mutation = LoadMutation;
            OutFrequency = LoadFrequency;
            OutTrigger = LoadTrigger;
            NotePointer = LoadPointer;
            InNote = LoadNote;
            for (int i = 0; i < 4; ++i) {
                Patterns[i] = std::move(Loaded[i]);
                ShowPattern(i);
            }
            Taken = true;
        }
    }
    ShowValues();
    return Taken;
}
