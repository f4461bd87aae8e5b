// What a key does on the `keys` port: Transpose moves every note played after it by the
// key's distance from middle C, folded at the edges, and restarts nothing; MIDI out, the CV
// plug-in's pitch_out and note_out move alike. ("Restart" is the other tests' keys.)
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/TavrinPlugin.h"
#include "instrument/KeyShift.h"
#include "lv2/shared/gremmelURIs.h"
#include "module/NoteTable.h"
#include "module/gremmelEngine.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;
constexpr int Block = 480, Blocks = 200;  // 300 BPM in sixteenths: a step every 2400 frames
constexpr int KeyFrame = 20 * Block;

// Notes climbing from the pointer to the top of MIDI and back, so a move up folds.
std::string Climbing(int From) {
    gremmelEngine e;
    e.Patterns[0].CurrentString = "+Oo+Oo+Oo-Oo-Oo-Oo";
    e.Position = -1;
    e.NotePointer = e.InNote = From;
    std::ostringstream Out;
    e.StreamOut(Out);
    return Out.str();
}

struct Heard {
    std::vector<int64_t> Frames;   // of the note-ons
    std::vector<int> Notes;        // their notes
    std::vector<float> Pitches;    // pitch_out just after each (the CV plug-in)
    std::vector<float> NoteCodes;  // note_out there
    bool OffsMatch = true;         // each note-off ends the note that sounded
};

Heard Play(const char *Uri, int Mode, int Key, int From) {
    LilvHost h(Uri, Rate);
    h.PlayAsModule();
    h.Set("pace", 0.0f);
    h.Set("tempo", 300.0f);
    h.Set("keys", float(Mode));
    EXPECT_EQ(h.RestoreText(Climbing(From)), LV2_STATE_SUCCESS);
    const bool Cv = std::string(Uri) == GREMMEL_URI_CV;
    Heard r;
    int Sounding = -1;
    for (int b = 0; b < Blocks; ++b) {
        if (Key >= 0 && b * Block == KeyFrame) h.AddMidi(0, {0x90, uint8_t(Key), 100});
        // Its note-off moves nothing.
        if (Key >= 0 && b * Block == KeyFrame + 7 * Block) h.AddMidi(5, {0x80, uint8_t(Key), 0});
        h.Run(Block);
        for (const MidiMessage &m : h.MidiOut) {
            if ((m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0) {
                r.Frames.push_back(b * Block + m.Frame);
                r.Notes.push_back(m.Bytes[1]);
                Sounding = m.Bytes[1];
                if (Cv && m.Frame + 1 < Block) {
                    r.Pitches.push_back(h.Signal("pitch_out")[m.Frame + 1]);
                    r.NoteCodes.push_back(h.Signal("note_out")[m.Frame + 1]);
                }
            } else if ((m.Bytes[0] & 0xF0) == 0x80) {
                r.OffsMatch = r.OffsMatch && m.Bytes[1] == Sounding;
            }
        }
    }
    return r;
}

}  // namespace

TEST(LV2Keys, TransposeMovesTheNotesAfterTheKeyAndRestartsNothing) {
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        for (const int From : {123, 2}) {
            SCOPED_TRACE(std::string(Uri) + " from " + std::to_string(From));
            const Heard Plain = Play(Uri, KeyShift::Transpose, -1, From);
            ASSERT_GE(Plain.Frames.size(), 10u);
            for (const int Key : {60, 64, 55}) {
                SCOPED_TRACE(Key);
                const Heard Moved = Play(Uri, KeyShift::Transpose, Key, From);
                EXPECT_EQ(Moved.Frames, Plain.Frames) << "the same frames: no restart";
                ASSERT_EQ(Moved.Notes.size(), Plain.Notes.size());
                for (std::size_t i = 0; i < Plain.Notes.size(); ++i) {
                    const int Expected =
                        Plain.Frames[i] < KeyFrame ? Plain.Notes[i] : KeyShift::Fold(Plain.Notes[i] + Key - 60);
                    EXPECT_EQ(Moved.Notes[i], Expected) << i;
                }
                EXPECT_TRUE(Moved.OffsMatch);
                for (std::size_t i = 0; i < Moved.Pitches.size(); ++i) {
                    EXPECT_FLOAT_EQ(Moved.Pitches[i], float(Moved.Notes[i] - 60) / 12.0f) << i;
                    EXPECT_EQ(Moved.NoteCodes[i], TavrinPlugin::EncodePitch(NoteTable[Moved.Notes[i]])) << i;
                }
            }
        }
    }
}

// Transpose and restart: the key restarts the pattern as Restart does, and moves it.
TEST(LV2Keys, TransposeAndRestartDoesBoth) {
    const Heard Restarted = Play(GREMMEL_URI_MIDI, KeyShift::Restart, 60, 40);
    const Heard Both = Play(GREMMEL_URI_MIDI, KeyShift::TransposeAndRestart, 64, 40);
    EXPECT_EQ(Both.Frames, Restarted.Frames);
    ASSERT_EQ(Both.Notes.size(), Restarted.Notes.size());
    for (std::size_t i = 0; i < Both.Notes.size(); ++i)
        EXPECT_EQ(Both.Notes[i], Restarted.Frames[i] < KeyFrame ? Restarted.Notes[i] : Restarted.Notes[i] + 4) << i;
}
