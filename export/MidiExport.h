// A BlockSink that writes the notes of a render as a Standard MIDI File: format 0, one
// track, a tempo event, Ppq ticks per quarter note, one note for each note the
// NoteDetector reads, 0 Hz notes and those outside MIDI left out. Events go straight to
// the temporary file, so a long, busy render costs no memory; the track length is filled
// in by Finish.
#pragma once

#include <cstdint>
#include <string>

#include "export/MidiOptions.h"
#include "host/BlockSink.h"
#include "host/NoteDetector.h"
#include "host/OutputFile.h"

class MidiExport : public BlockSink {
public:
    MidiExport(const std::string &Path, int SampleRate, const MidiOptions &Options = MidiOptions());
    ~MidiExport() override;

    // The tick of a sample position: round(Sample * Ppq * Bpm / (60 * SampleRate)),
    // halves rounded up, computed exactly in integers.
    static uint64_t TickAt(uint64_t Sample, int Ppq, int Bpm, int SampleRate);

    bool Ready(std::string &Error) const;
    void Write(const float *noteOut, const float *trigOut, int n) override;
    bool Finish(std::string &Error) override;

    OutputFile Out;
    int SampleRate;
    MidiOptions Options;
    NoteDetector Notes;       // drops silent notes
    uint64_t LastTick = 0;    // tick of the last event written
    uint32_t TrackBytes = 0;  // bytes of track data written so far
    bool Finished = false;

private:
    void Event(uint64_t Sample, const uint8_t *Bytes, int Count);
    void Change(const NoteChange &c);
};
