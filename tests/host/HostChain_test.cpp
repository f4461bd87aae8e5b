// Two instances in a chain, A's outputs into B's inputs, run block by block by the rack.
#include <gtest/gtest.h>

#include <cmath>

#include "host/NoteDetector.h"
#include "host/Rack.h"
#include "module/NoteTable.h"
#include "module/gremmel.h"

namespace {

void SetPattern(gremmel &m, const std::string &s) {
    for (LSys &p : m.Patterns) p.CurrentString = s;
    m.Position = -1;
}

// B plays "!Oo": each restart takes the incoming note into the pointer and plays it one
// short step later; A plays "O+o" slowly, a note one semitone higher on every cycle. B's
// own cycle does not divide A's, so only a restart puts B's note-on one step after A's.
TEST(HostChain, BRestartsAndTakesAsNoteOnEachOfAsNoteOns) {
    Rack R(256, 44100, [](int) -> TavrinPlugin * { return new gremmel(); });
    R.Add(100);
    R.Add(100);
    R.Chain(0, 1);
    ASSERT_EQ(R.Wires.size(), 2u);
    gremmel &A = static_cast<gremmel &>(R.Plugin(0));
    gremmel &B = static_cast<gremmel &>(R.Plugin(1));
    SetPattern(A, "O+o");
    A.SetStepTime(0.04f);  // 0.02 s per step
    SetPattern(B, "!Oo");
    B.SetStepTime(0.006f);  // 0.003 s per step
    // Samples from a restart to B's note showing: a whole step (133 samples of 1/44100 s
    // reach 0.003 s), and one more since outputs show the state of the sample before.
    const long long BDelay = 134;

    std::vector<NoteChange> Events[2];
    NoteDetector Notes[2];
    std::size_t Checked = 0;
    for (int b = 0; b < 172; b++) {  // about one second
        R.Run();
        for (int m = 0; m < 2; m++)
            Notes[m].Scan(R.OutputData(m, 0), R.OutputData(m, 1), 256,
                          [&Events, m](const NoteChange &c) { Events[m].push_back(c); });
        // Once B has answered A's latest note, its note input state must match it.
        if (!Events[0].empty() && Events[0].back().On && Events[0].size() > Checked &&
            R.SamplesRun > Events[0].back().Sample + BDelay) {
            Checked = Events[0].size();
            double f = Events[0].back().Frequency;
            int Want = -1;
            for (int j = 0; j < NoteTableSize - 1; j++)
                if (NoteTable[j] < f && f <= NoteTable[j + 1]) Want = j;
            EXPECT_EQ(B.InNote, Want) << "A's note " << f;
        }
    }

    int Ons = 0;
    for (const NoteChange &a : Events[0]) {
        if (!a.On) continue;
        ++Ons;
        bool Answered = false;
        for (const NoteChange &b : Events[1])
            if (b.On && b.Sample == a.Sample + BDelay) {
                Answered = true;
                // The table note at or just below A's: B took A's note.
                double Semitones = 12 * std::log2(a.Frequency / b.Frequency);
                EXPECT_GT(Semitones, -0.001) << a.Frequency << " " << b.Frequency;
                EXPECT_LT(Semitones, 1.001) << a.Frequency << " " << b.Frequency;
            }
        EXPECT_TRUE(Answered) << "no answer from B to A's note-on at sample " << a.Sample;
    }
    EXPECT_GE(Ons, 10);
}

TEST(HostChain, ConnectRefusesPortsAndModulesThatDoNotExist) {
    Rack R(64, 44100, [](int) -> TavrinPlugin * { return new gremmel(); });
    R.Add(100);
    R.Add(100);
    const struct {
        int From, Output, To, Input;
        const char *Message;
    } Cases[] = {{0, 2, 1, 0, "module 0 has no output 2"},
                 {0, 0, 1, 2, "module 1 has no input 2"},
                 {0, -1, 1, 0, "module 0 has no output -1"},
                 {2, 0, 1, 0, "there is no module 2"}};
    for (const auto &c : Cases) {
        try {
            R.Connect(c.From, c.Output, c.To, c.Input);
            ADD_FAILURE() << c.Message;
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_TRUE(R.Wires.empty());
    EXPECT_EQ(R.Plugin(1).GetInput(0u), nullptr);

    // Rewiring an input replaces its wire.
    R.Connect(0, 0, 1, 0);
    R.Connect(1, 1, 1, 0);
    ASSERT_EQ(R.Wires.size(), 1u);
    EXPECT_EQ(R.Wires[0].From, 1);
    EXPECT_EQ(R.Plugin(1).GetInput(0u), R.Plugin(1).GetOutputBuf(1));
}

}  // namespace
