/*
 * Runs the plug-in base through a stub module: port creation, per-sample reading and writing, the
 * pitch convention, host callbacks and buffer ownership. A constructor declares port counts in
 * Info, and Initialise turns them into entries in Inputs and Outputs, so the port tests call it
 * first. Output buffers belong to the module while inputs are borrowed pointers; the release tests
 * show this by watching deallocations around a removal or delete. The probe's state and the
 * callback recorders are shared, so a test sets and clears them around its own use.
 */
#include "framework/TavrinPlugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "support/AllocationProbe.h"
#include "support/StubModule.h"
#include "support/TestHost.h"

namespace {

// The base as a module without its own description.
using BareModule = StubModule;

// A module declaring ports the way a real one does, in its constructor.
class TwoByTwo : public BareModule {
public:
    // Declares counts without making buffers; Outs lets the out-of-memory test ask for enough
    // outputs to fail partway.
    explicit TwoByTwo(int Outs = 2) {
        Info.Name = "TwoByTwo";
        Info.NumInputs = 2;
        Info.NumOutputs = Outs;
    }
};

// Modules keep this address rather than a copy, so it has to outlive them; namespace scope ensures
// that.
const HostInfo Host256 = TestHost(256);

TEST(TavrinPluginBase, StartsWithTheBaseDescriptionAndNoPorts) {
    BareModule M;
    EXPECT_EQ(M.GetName(), "BasePlugin");
    EXPECT_EQ(M.Info.Width, 100);
    EXPECT_EQ(M.Info.Height, 100);
    EXPECT_EQ(M.Info.NumInputs, 0);
    EXPECT_EQ(M.Info.NumOutputs, 0);
    EXPECT_TRUE(M.Info.PortTips.empty());
    EXPECT_TRUE(M.Inputs.empty());
    EXPECT_TRUE(M.Outputs.empty());
    EXPECT_EQ(M.GetID(), -1);
    EXPECT_EQ(M.Version, 1);
    EXPECT_EQ(M.GUI, nullptr);
    EXPECT_EQ(M.GetHostInfo(), nullptr);
    EXPECT_EQ(M.UpdateCallback, nullptr);
    EXPECT_EQ(M.UpdateInfoCallback, nullptr);
    EXPECT_EQ(M.Parent, nullptr);
    // The base has nothing to save and reports false; loading returns no result, so it need only
    // come back from a missing directory.
    EXPECT_FALSE(M.SaveExternalFiles("/nonexistent"));
    M.LoadExternalFiles("/nonexistent");
}

TEST(TavrinPluginBase, ValueChangedReportsEachSettingOnce) {
    BareModule M;
    // A new module starts out as changed, which gives its first reader a report; reading clears
    // the flag.
    EXPECT_TRUE(M.ValueChanged());
    EXPECT_FALSE(M.ValueChanged());
    M.SetValueChanged(true);
    EXPECT_TRUE(M.ValueChanged());
    EXPECT_FALSE(M.ValueChanged());
    // The flag holds a state and does not count settings, so a later false cancels the unread
    // true.
    M.SetValueChanged(true);
    M.SetValueChanged(false);
    EXPECT_FALSE(M.ValueChanged());
}

TEST(TavrinPluginBase, InitialiseMakesUnconnectedInputsAndZeroedOutputs) {
    TwoByTwo M;
    PluginInfo &Returned = M.Initialise(&Host256);
    EXPECT_EQ(&Returned, &M.Info);
    EXPECT_EQ(M.GetHostInfo(), &Host256);
    ASSERT_EQ(M.Inputs.size(), 2u);
    ASSERT_EQ(M.Outputs.size(), 2u);
    EXPECT_NE(M.Outputs[0], M.Outputs[1]);
    for (int n = 0; n < 2; ++n) {
        // An input entry exists after Initialise but holds null, so InputExists tests the
        // connection as well as the number.
        EXPECT_FALSE(M.InputExists(n));
        EXPECT_EQ(M.GetInput(static_cast<unsigned>(n)), nullptr);
        ASSERT_TRUE(M.OutputExists(n));
        const Sample &Out = *M.GetOutputBuf(n);
        ASSERT_EQ(Out.GetLength(), 256);
        EXPECT_TRUE(Out.IsEmpty);
        for (int p = 0; p < 256; ++p) ASSERT_EQ(Out[p], 0.0f) << "output " << n << " sample " << p;
    }
    EXPECT_EQ(M.Info.NumInputs, 2);
    EXPECT_EQ(M.Info.NumOutputs, 2);
}

TEST(TavrinPluginBase, OutOfMemoryWhileInitialisingKeepsTheBuffersMadeBefore) {
    TwoByTwo M(3);
    // One array allocation succeeds and the next throws, so of the three outputs requested exactly
    // one survives, with no half-made entry after it.
    AllocationProbe::FailArrayAfter(1);
    EXPECT_THROW(M.Initialise(&Host256), std::bad_alloc);
    AllocationProbe::Disarm();
    ASSERT_EQ(M.Outputs.size(), 1u);
    EXPECT_EQ(M.Outputs[0]->GetLength(), 256);
}

TEST(TavrinPluginPorts, GetOutputAndSetInputTestThePortNumber) {
    TwoByTwo M;
    M.Initialise(&Host256);
    Sample Source(256);
    // 2 is the first number past the end; UINT_MAX becomes -1 if converted to int, which a signed
    // upper-bound test alone would accept.
    const unsigned Numbers[] = {0, 1, 2, UINT_MAX};
    for (unsigned n : Numbers) {
        SCOPED_TRACE(n);
        const bool Valid = n < 2;
        // A refused call must leave the caller's pointer untouched; a non-null starting value also
        // exposes a stray write of null.
        Sample Sentinel(0);
        Sample *Out = &Sentinel;
        EXPECT_EQ(M.GetOutput(n, &Out), Valid);
        EXPECT_EQ(Out, Valid ? M.Outputs[n] : &Sentinel);

        EXPECT_EQ(M.SetInput(n, &Source), Valid);
        ASSERT_EQ(M.Inputs.size(), 2u);
        if (Valid) {
            EXPECT_EQ(M.GetInput(n), &Source);
        }
    }
    // Null is a legal argument that disconnects the port, so the result is still true and the
    // neighbouring input keeps its buffer.
    EXPECT_TRUE(M.SetInput(0, nullptr));
    EXPECT_FALSE(M.InputExists(0));
    EXPECT_TRUE(M.InputExists(1));
}

// The per-sample writers on a null output entry do nothing; unconnected inputs read 0.0,
// even as a pitch (where 0.0 decoded would be 6500 Hz).
TEST(TavrinPluginPorts, UnconnectedPortsReadZeroAndIgnoreWrites) {
    TwoByTwo M;
    M.Initialise(&Host256);
    Sample Source(256);
    // A leftover connection would read 0.5, or 9750 Hz as a pitch, so neither could pass for the
    // expected zero.
    Source.Set(0.5f);
    M.SetInput(0, &Source);
    M.SetInput(0, nullptr);
    for (int p = 0; p < 256; ++p) {
        ASSERT_EQ(M.GetInput(0, p), 0.0f) << p;
        ASSERT_EQ(M.GetInputPitch(0, p), 0.0f) << p;
        ASSERT_EQ(M.GetInputPitch(1, p), 0.0f) << p;
    }

    // The module releases what its entries point to, so the buffer needs another owner before its
    // entry is nulled.
    std::unique_ptr<Sample> Owned(M.Outputs[1]);
    M.Outputs[1] = nullptr;
    M.SetOutput(1, 0, 1.0f);
    M.SetOutputPitch(1, 0, 440.0f);
    M.MixOutput(1, 0, 1.0f);
    EXPECT_FALSE(M.OutputExists(1));
    // Out starts non-null to prove that GetOutput stores the null entry: success depends on the
    // port number, not on a buffer being there.
    Sample *Out = Owned.get();
    EXPECT_TRUE(M.GetOutput(1, &Out));
    EXPECT_EQ(Out, nullptr);
}

TEST(TavrinPluginPorts, WritersSetSamplesAndClearTheEmptyFlag) {
    TwoByTwo M;
    M.Initialise(&Host256);
    Sample &Out = *M.Outputs[0];

    M.SetOutput(0, 3, -0.5f);
    EXPECT_EQ(Out[3], -0.5f);
    EXPECT_FALSE(Out.IsEmpty);

    Out.Zero();
    Out.Set(7, 0.5f);
    // The flag is set against the data on purpose: mixing must add to the stored 0.5 and give
    // 0.75, not treat the buffer as silent and give 0.25.
    Out.IsEmpty = true;
    M.MixOutput(0, 7, 0.25f);
    EXPECT_EQ(Out[7], 0.75f);
    EXPECT_FALSE(Out.IsEmpty);

    Sample Source(256);
    Source.Set(9, 0.125f);
    M.SetInput(1, &Source);
    EXPECT_EQ(M.GetInput(1, 9), 0.125f);
    EXPECT_EQ(M.GetInput(1, 8), 0.0f);
}

// Frequencies cross from one module's output to another's input in the pitch convention.
TEST(TavrinPluginPitch, EncodesAndDecodesTheConventionEdges) {
    TwoByTwo Sender, Receiver;
    Sender.Initialise(&Host256);
    Receiver.Initialise(&Host256);
    Sample *Wire = nullptr;
    ASSERT_TRUE(Sender.GetOutput(0, &Wire));
    // Receiver borrows Sender's own buffer, so a value written by one is readable by the other
    // without a copy.
    ASSERT_TRUE(Receiver.SetInput(0, Wire));

    // Signal is Hz / 6500 - 1, so 3250 gives -0.5. The last two cases lie outside 0 to 13000 Hz
    // and show that neither direction clamps.
    const struct {
        float Hz, Signal;
    } Cases[] = {{0, -1}, {6500, 0}, {13000, 1}, {3250, -0.5f}, {26000, 3}, {-6500, -2}};
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(Cases[p].Hz);
        Sender.SetOutputPitch(0, p, Cases[p].Hz);
        EXPECT_NEAR((*Wire)[p], Cases[p].Signal, 1e-6);
        EXPECT_NEAR(Receiver.GetInputPitch(0, p), Cases[p].Hz, 1e-3);
    }

    const float Signals[] = {-1, 0, 1};
    const float Expected[] = {0, 6500, 13000};
    for (int i = 0; i < 3; ++i) {
        Wire->Set(i, Signals[i]);
        // Decoding these signals needs no rounding, so exact equality holds here, unlike the round
        // trip above.
        EXPECT_EQ(Receiver.GetInputPitch(0, i), Expected[i]);
    }
}

// A single-precision chain would round after each step; the stored value must be the
// double-formed result rounded once.
TEST(TavrinPluginPitch, IsFormedInDoubleAndRoundedOnceWhenStored) {
    TwoByTwo M;
    M.Initialise(&Host256);
    // The reciprocal is rounded to single precision before widening; 1.0 / 13000.0 in double would
    // give slightly different expected values.
    const double K = static_cast<double>(1.0f / 13000.0f);
    int Index = 0;
    // Semitone steps from about 8.18 Hz cover some 21 octaves in 256 samples, far past 13000 Hz,
    // to exercise many roundings.
    for (float Hz = 8.1757989f; Index < 256; Hz *= 1.0594631f, ++Index) {
        M.SetOutputPitch(0, Index, Hz);
        ASSERT_EQ((*M.Outputs[0])[Index], static_cast<float>(double(Hz) * K * 2.0 - 1.0)) << Hz;
    }
    Sample In(256);
    M.SetInput(0, &In);
    for (int p = 0; p < 256; ++p) {
        // Multiples of 1/128 would decode exactly even in single precision; the small offset makes
        // the rounding matter.
        const float V = -1.0f + p / 128.0f + 1e-5f;
        In.Set(p, V);
        ASSERT_EQ(M.GetInputPitch(0, p), static_cast<float>(double(V) * 6500.0 + 6500.0)) << V;
    }
}

// The callback is a plain function without a context argument, so what it receives is kept in
// globals.
int ReportedID;
void *ReportedInfo;
void RecordInfo(int Id, void *Info) {
    ReportedID = Id;
    ReportedInfo = Info;
}
void IgnoreUpdate(void *, bool) {}

TEST(TavrinPluginHooks, UpdatePluginInfoWithHostCallsTheRegisteredCallback) {
    BareModule M;
    ReportedID = 0;
    ReportedInfo = nullptr;
    // With no callback registered the call must do nothing, so the cleared recorder stays null.
    M.UpdatePluginInfoWithHost();
    EXPECT_EQ(ReportedInfo, nullptr);

    M.SetUpdateInfoCallback(42, RecordInfo);
    EXPECT_EQ(M.GetID(), 42);
    M.UpdatePluginInfoWithHost();
    EXPECT_EQ(ReportedID, 42);
    EXPECT_EQ(ReportedInfo, &M.Info);

    int Anything;
    // The parent is an opaque address that is only compared here, so the int needs no value.
    M.SetParent(&Anything);
    M.SetUpdateCallback(IgnoreUpdate);
    EXPECT_EQ(M.Parent, &Anything);
    EXPECT_EQ(M.UpdateCallback, &IgnoreUpdate);
}

TEST(TavrinPluginPorts, ManagementAddsAndRemovesEntriesButNotTheCounts) {
    TwoByTwo M;
    M.Initialise(&Host256);
    Sample Source(256);
    M.SetInput(1, &Source);

    // The new buffer takes its length from the host information kept by Initialise.
    M.AddOutput();
    ASSERT_EQ(M.Outputs.size(), 3u);
    EXPECT_EQ(M.Outputs[2]->GetLength(), 256);
    EXPECT_TRUE(M.Outputs[2]->IsEmpty);
    M.AddInput();
    ASSERT_EQ(M.Inputs.size(), 3u);
    EXPECT_EQ(M.Inputs[2], nullptr);

    Sample *Last = M.Outputs[2];
    AllocationProbe::Watch();
    M.RemoveOutput();
    M.RemoveInput();
    // The first removal drops the null entry just added, the second the one holding Source, which
    // must survive.
    M.RemoveInput();
    AllocationProbe::StopWatching();
    EXPECT_TRUE(AllocationProbe::WasReleased(Last));
    EXPECT_EQ(M.Outputs.size(), 2u);
    EXPECT_EQ(M.Inputs.size(), 1u);
    EXPECT_EQ(Source.GetLength(), 256) << "an input buffer is never destroyed";

    // A null output entry is removed without harm.
    delete M.Outputs[1];
    M.Outputs[1] = nullptr;
    M.RemoveOutput();
    ASSERT_EQ(M.Outputs.size(), 1u);

    M.AddOutput();
    // The addresses are copied first because the entries are gone by the time the probe is asked
    // about them.
    Sample *Kept[] = {M.Outputs[0], M.Outputs[1]};
    AllocationProbe::Watch();
    M.RemoveAllOutputs();
    M.RemoveAllInputs();
    AllocationProbe::StopWatching();
    EXPECT_TRUE(AllocationProbe::WasReleased(Kept[0]));
    EXPECT_TRUE(AllocationProbe::WasReleased(Kept[1]));
    EXPECT_TRUE(M.Outputs.empty());
    EXPECT_TRUE(M.Inputs.empty());
    // The counts still give the declared ports with both lists empty, so they cannot serve as
    // bounds for indexing the lists.
    EXPECT_EQ(M.Info.NumInputs, 2);
    EXPECT_EQ(M.Info.NumOutputs, 2);
}

TEST(TavrinPluginBase, DestructionReleasesOutputsOnly) {
    auto *M = new TwoByTwo;
    M->Initialise(&Host256);
    auto *Source = new Sample(256);
    M->SetInput(0, Source);
    int NotAWindow;
    // The window pointer is not owned: a destructor that deleted it would release this stack
    // address, which the probe looks for below.
    M->GUI = reinterpret_cast<TavrinPluginGUI *>(&NotAWindow);
    const Sample *Outs[] = {M->Outputs[0], M->Outputs[1]};

    AllocationProbe::Watch();
    delete M;
    AllocationProbe::StopWatching();
    EXPECT_TRUE(AllocationProbe::WasReleased(Outs[0]));
    EXPECT_TRUE(AllocationProbe::WasReleased(Outs[1]));
    EXPECT_FALSE(AllocationProbe::WasReleased(Source));
    EXPECT_FALSE(AllocationProbe::WasReleased(&NotAWindow));
    delete Source;

    // Never initialised: nothing of its own to release.
    auto *Fresh = new BareModule;
    AllocationProbe::Watch();
    delete Fresh;
    AllocationProbe::StopWatching();
    // Any buffer or list storage allocated before Initialise would raise this count above one.
    EXPECT_EQ(AllocationProbe::ReleasedCount, 1) << "only the object itself";
    EXPECT_TRUE(AllocationProbe::WasReleased(Fresh));
}

}  // namespace
