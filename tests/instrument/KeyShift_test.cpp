// What a key does by mode, and the move it sets: by semitones from middle C, folded into
// 0..127 by octaves, the same for MIDI notes and the player's frequencies.
#include "instrument/KeyShift.h"

#include <gtest/gtest.h>

#include "module/NoteTable.h"

namespace {

TEST(KeyShift, ModesSayWhetherAKeyRestartsOrTransposes) {
    struct Case {
        int Mode;
        bool Restarts, Transposes;
    };
    const Case Cases[] = {{KeyShift::Restart, true, false},
                          {KeyShift::Transpose, false, true},
                          {KeyShift::TransposeAndRestart, true, true},
                          {-1, true, false},
                          {7, true, false}};
    for (const Case &c : Cases) {
        KeyShift k;
        k.SetMode(c.Mode);
        EXPECT_EQ(k.Restarts(), c.Restarts) << c.Mode;
        EXPECT_EQ(k.Transposes(), c.Transposes) << c.Mode;
        k.Key(64);
        EXPECT_EQ(k.Semitones(), c.Transposes ? 4 : 0) << c.Mode;
    }
    // Back to Restart, the notes play where they are again.
    KeyShift k;
    k.SetMode(KeyShift::Transpose);
    k.Key(55);
    k.SetMode(KeyShift::Restart);
    EXPECT_EQ(k.Move(70), 70);
}

TEST(KeyShift, NotesMoveAndFoldByOctaves) {
    struct Case {
        int Key, Note, Moved;
    };
    const Case Cases[] = {{60, 0, 0},     {60, 127, 127}, {64, 60, 64}, {55, 60, 55}, {64, 125, 117},
                          {64, 123, 127}, {55, 3, 10},    {55, 5, 0},   {0, 59, 11},  {127, 127, 122}};
    for (const Case &c : Cases) {
        KeyShift k;
        k.SetMode(KeyShift::Transpose);
        k.Key(c.Key);
        EXPECT_EQ(k.Move(c.Note), c.Moved) << c.Key << " " << c.Note;
        // The frequency of a note of the table moves to the moved note's.
        EXPECT_EQ(k.Move(NoteTable[c.Note]), NoteTable[c.Moved]) << c.Key << " " << c.Note;
    }
    KeyShift k;
    k.SetMode(KeyShift::Transpose);
    k.Key(67);
    EXPECT_EQ(k.Move(0.0f), 0.0f) << "silence stays silent";
    k.Key(60);
    EXPECT_EQ(k.Move(441.5f), 441.5f) << "unmoved, a frequency is exactly as given";
    EXPECT_EQ(KeyShift::Nearest(440.0f), 69);
    EXPECT_EQ(KeyShift::Nearest(1.0f), 0);
    EXPECT_EQ(KeyShift::Nearest(20000.0f), 127);
}

}  // namespace
