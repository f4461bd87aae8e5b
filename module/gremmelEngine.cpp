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

#include "lsys/ClassicFormat.h"
#include "module/ClockWalk.h"
#include "module/NoteTable.h"
#include "module/Playhead.h"
#include "module/SignalFill.h"

namespace {

constexpr float TriggerLevel = gremmelEngine::TriggerLevel;
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The outputs hold one value over a stretch.
void Fill(float *Out, int From, int To, float v) { SignalFill::Fill(Out + From, static_cast<uint32_t>(To - From), v); }

}  // namespace

int gremmelEngine::NoteMap::Entry(double f, int Keep) const {
    if (!Entries) return NoteTableInterval(f, Keep);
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
    Settle();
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
            const int Edge = TriggerInData ? TriggerEdge::Find(TriggerInData, i, Count, p.High) : p.High ? i : Count;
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

int gremmelEngine::Advance(int n, float NoteIn, float TriggerIn) {
    if (n <= 0) return 0;
    int Done = 0;
    // Inputs that hold still can move the latch on the first sample only.
    if (TriggerIn < TriggerLevel ? Triggered : TriggerIn >= TriggerLevel && !Triggered) {
        const uint32_t FrequencyBefore = Bits(OutFrequency), TriggerBefore = Bits(OutTrigger);
        PlaySample(NoteIn, TriggerIn);
        Done = 1;
        if (Bits(OutFrequency) != FrequencyBefore || Bits(OutTrigger) != TriggerBefore) n = 1;
    }
    Done += StepOn(n - Done);
    Settle();
    return Done;
}

int gremmelEngine::StepThrough(int n) {
    const uint32_t FrequencyBefore = Bits(OutFrequency), TriggerBefore = Bits(OutTrigger);
    // The trigger as the latch holds it, which moves nothing.
    const float Held = Triggered ? 1.0f : 0.0f;
    int Done = 0;
    while (Done < n) {
        const int k = std::min(SamplesToStep(), n - Done);
        Skip(k);
        Done += k;
        if (Done == n) break;
        PlaySample(-1.0f, Held);
        ++Done;
        if (Bits(OutFrequency) != FrequencyBefore || Bits(OutTrigger) != TriggerBefore) break;
    }
    return Done;
}

void gremmelEngine::PlayAnySample(float NoteIn, float TriggerIn) {
    const bool Reaches = SamplesToStep() == 0;
    // A clock that is no ordinary number is added up; any other moves by the count.
    if (Literal)
        Clock = Clock + SamplePeriod;
    else
        ++Ahead;
    bool Steps = Literal ? !(Clock < (HostClock ? Infinity : StepTime)) : Reaches;
    if (TriggerIn < TriggerLevel) {
        Triggered = false;
    } else if (TriggerIn >= TriggerLevel && !Triggered) {
        // A rising edge: the clock is set to the step time, so the step follows at once.
        InNote = Notes.Entry(DecodePitch(NoteIn), InNote);
        Position = -1;
        Triggered = true;
        Steps = true;
    }
    if (Steps)
        Step();
    else if (Ahead >= SettleAt)
        Settle();
}

void gremmelEngine::Count() {
    if (Ahead) Settle();
    // Under a host clock a clock a patch left at infinity or NaN starts from 0.
    if (HostClock && !(Clock < Infinity)) Clock = 0.0f;
    CountedFrom = Bits(Clock);
    CountedStep = Bits(StepTime);
    CountedPeriod = Bits(SamplePeriod);
    CountedHost = HostClock;
    const float Step = HostClock ? Infinity : StepTime;
    Literal = !ClockWalk::Applies(Clock, SamplePeriod, Step);
    if (Literal) {
        Adds = 1;
        return;
    }
    if (HostClock) {
        Adds = INT_MAX;
        return;
    }
    // From 0, after a step, the stretch to the next is the one Run remembers, or learns here.
    ClockMemory &m = Memory;
    const bool FromZero = CountedFrom == 0;
    if (FromZero) m.Learn(SamplePeriod);
    if (FromZero && m.Adds > 0 && Bits(m.Step) == CountedStep) {
        Adds = m.Adds;
        return;
    }
    float t = Clock;
    Adds = ClockWalk::Walk(t, SamplePeriod, INT_MAX, Step);
    if (FromZero && Adds != INT_MAX) {
        m.Step = StepTime;
        m.Adds = Adds;
        m.Reached = t;
    }
}

void gremmelEngine::Settle() {
    if (!Ahead) return;
    // The count to the step goes on from the clock worked out: what is left of it.
    const bool Counted = Counting() && !Literal && Adds != INT_MAX;
    const float Origin = Clock;
    // (From 0 the early clocks are looked up: there the walk is slowest.)
    const bool Early = Bits(Origin) == 0 && Ahead < ClockMemory::Early && Bits(Memory.Period) == Bits(SamplePeriod);
    Clock = Early ? Memory.Clocks[Ahead] : ClockAfter(Origin, SamplePeriod, Ahead);
    if (Counted) {
        CountedFrom = Bits(Clock);
        Adds -= static_cast<int>(Ahead);
    }
    // Run's count from 0 goes on with the samples skipped, when it was counted under this period.
    ClockMemory &m = Memory;
    const bool Kept = m.Since >= 0 && Bits(m.At) == Bits(Origin) && Bits(m.Period) == Bits(SamplePeriod);
    m.Since = Kept && Ahead <= INT_MAX - m.Since ? m.Since + static_cast<int>(Ahead) : -1;
    m.At = Clock;
    Ahead = 0;
}

float gremmelEngine::ClockAfter(float Origin, float Period, int64_t Skipped) {
    float t = Origin;
    const bool Walks = ClockWalk::Applies(t, Period, 0.0f);
    while (Skipped > 0) {
        const int n = Skipped > INT_MAX ? INT_MAX : static_cast<int>(Skipped);
        if (Walks)
            ClockWalk::Walk(t, Period, n, Infinity);
        else
            for (int i = 0; i < n; ++i) t = t + Period;
        Skipped -= n;
    }
    return t;
}

PlayerState gremmelEngine::State() const {
    PlayerState s = *this;
    s.Clock = ClockAfter(Clock, SamplePeriod, Ahead);
    return s;
}

int gremmelEngine::NextLatchChange(const float *TriggerIn, int From, int To) const {
    if (From >= To) return To;
    if (!TriggerIn) return Triggered ? From : To;
    return TriggerEdge::Find(TriggerIn, From, To, Triggered);
}

void gremmelEngine::Step() {
    const std::string &Pattern = Patterns[Current].CurrentString;
    // The clock starts again from 0: no addition made since.
    Clock = 0.0f;
    Ahead = 0;
    Memory.Since = 0;
    Memory.At = 0.0f;
    Playhead::PlaySymbol(Notes.Frequencies, Pattern.data(), Playhead::LengthOf(Pattern), NoteCut, InNote, Position,
                         NotePointer, OutFrequency, OutTrigger);
}

void gremmelEngine::Hold(float *NoteOut, float *TriggerOut, int n) {
    Hold();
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
            SetState(Loaded);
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
