// The player's note frequencies in Hz: equal-tempered MIDI notes 0 to 127 (entry 69 is
// 440 Hz), strictly rising, then four entries of 0 Hz. The note pointer indexes it
// modulo NoteTableSize, so pointers landing on the last four play silence.
#pragma once

constexpr int NoteTableSize = 132;

extern const float NoteTable[NoteTableSize];

// The entry j whose table interval (NoteTable[j], NoteTable[j + 1]] holds f, as the
// module's player takes "note in"; Keep when none does.
int NoteTableInterval(double f, int Keep);
