/*
 * Turns note changes into MIDI events as blocks arrive. The constructor checks the settings and
 * writes the header, track name and tempo; Write feeds the detector, whose changes pass through
 * Change to Event. Event converts absolute sample positions to ticks and writes the difference
 * from LastTick, so calls must come in time order. Finish ends the track and fills in the length
 * left as zero in the header.
 */
#include "export/MidiExport.h"

#include <cstdio>

namespace {

constexpr uint8_t Channel = 0;
constexpr uint8_t Velocity = 100;
constexpr uint32_t LongestDelta = 0x0FFFFFFF;  // four bytes of variable-length quantity
constexpr long TrackLengthOffset = 18;         // after "MThd", its 10 bytes, and "MTrk"

// Splits v into groups of 7 bits, lowest first, then reverses them and sets the top bit on all but
// the last byte: 200 becomes 0x81 0x48. Zero still takes one byte, and v must not exceed
// LongestDelta or Reversed overflows.
int Quantity(uint32_t v, uint8_t *Out) {
    uint8_t Reversed[4];
    int n = 0;
    do {
        Reversed[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    for (int i = 0; i < n; i++) Out[i] = Reversed[n - 1 - i] | (i < n - 1 ? 0x80 : 0);
    return n;
}

void Big(uint8_t *Out, uint32_t v, int Bytes) {
    for (int i = 0; i < Bytes; i++) Out[i] = uint8_t(v >> (8 * (Bytes - 1 - i)));
}

}  // namespace

// At 44100 Hz, 480 ticks and 120 beats, sample 22050 is 1270080000 / 2646000 = tick 480.
uint64_t MidiExport::TickAt(uint64_t Sample, int Ppq, int Bpm, int SampleRate) {
    // 128 bits: sample * ppq * bpm overflows 64 for long renders at fine resolutions.
    unsigned __int128 Num = (unsigned __int128)Sample * unsigned(Ppq) * unsigned(Bpm);
    unsigned __int128 Den = 60 * (unsigned __int128)unsigned(SampleRate);
    return uint64_t((Num + Den / 2) / Den);  // Den is even, so this rounds halves up exactly
}

MidiExport::MidiExport(const std::string &Path, int Rate, const MidiOptions &o)
    : Out(Path), SampleRate(Rate), Options(o) {
    Notes.KeepSilent = false;
    // The header's division field has 15 bits for this; its top bit would select SMPTE time
    // instead.
    if (Options.Ppq < 1 || Options.Ppq > 32767) {
        Out.Fail("bad MIDI resolution " + std::to_string(Options.Ppq) + " (1 to 32767 ticks per quarter note)");
        return;
    }
    // The tempo event holds microseconds per quarter note in three bytes: 4 beats give 15000000,
    // which fits, while 3 would give 20000000, which doesn't.
    if (Options.Bpm < 4 || Options.Bpm > 60000000) {
        Out.Fail("bad MIDI tempo " + std::to_string(Options.Bpm) + " (4 to 60000000 beats per minute)");
        return;
    }
    if (SampleRate <= 0) {
        Out.Fail("bad sample rate " + std::to_string(SampleRate) + " for '" + Path + "'");
        return;
    }
    FILE *File = Out.Stream();
    if (!File) return;
    uint8_t Head[22] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    // Bytes 12 and 13 are the division; 480 is stored as 0x01 0xE0.
    Big(Head + 12, uint32_t(Options.Ppq), 2);
    fwrite(Head, 1, sizeof Head, File);
    static const uint8_t Name[] = {0xFF, 0x03, 7, 'g', 'r', 'e', 'm', 'm', 'e', 'l'};
    Event(0, Name, sizeof Name);
    uint8_t Tempo[6] = {0xFF, 0x51, 3};
    Big(Tempo + 3, uint32_t((60000000 + Options.Bpm / 2) / Options.Bpm), 3);
    Event(0, Tempo, sizeof Tempo);
}

MidiExport::~MidiExport() = default;

bool MidiExport::Ready(std::string &Error) const { return Out.Ready(Error); }

void MidiExport::Event(uint64_t Sample, const uint8_t *Bytes, int Count) {
    FILE *File = Out.File;
    if (!File || !Out.Problem.empty()) return;
    // Ticks come from the absolute position and not from summed deltas, so rounding errors don't
    // build up over a long render.
    uint64_t Tick = TickAt(Sample, Options.Ppq, Options.Bpm, SampleRate);
    uint64_t Delta = Tick - LastTick;
    LastTick = Tick;
    uint8_t Buffer[8];
    // A gap longer than one delta can say is bridged by empty text events.
    while (Delta > LongestDelta) {
        // Each filler takes 4 + 3 bytes, which fits Buffer, and advances time by LongestDelta.
        int n = Quantity(LongestDelta, Buffer);
        Buffer[n++] = 0xFF;
        Buffer[n++] = 0x01;
        Buffer[n++] = 0x00;
        fwrite(Buffer, 1, n, File);
        TrackBytes += n;
        Delta -= LongestDelta;
    }
    int n = Quantity(uint32_t(Delta), Buffer);
    fwrite(Buffer, 1, n, File);
    fwrite(Bytes, 1, Count, File);
    // The track length is a 32-bit field. The 64 spare bytes exceed one event with its delta, at
    // most 4 + 10.
    if (TrackBytes > 0xFFFFFFFFu - 64) Out.Fail("too many notes for one MIDI track in '" + Out.Path + "'");
    TrackBytes += n + Count;
}

void MidiExport::Change(const NoteChange &c) {
    const uint8_t Note[3] = {uint8_t((c.On ? 0x90 : 0x80) | Channel), uint8_t(c.Note), c.On ? Velocity : uint8_t(64)};
    Event(uint64_t(c.Sample), Note, 3);
}

void MidiExport::Write(const float *noteOut, const float *trigOut, int n) {
    if (Finished || !Out.File || n <= 0) return;
    Notes.Scan(noteOut, trigOut, n, [this](const NoteChange &c) { Change(c); });
}

bool MidiExport::Finish(std::string &Error) {
    if (!Finished && Out.File) {
        Finished = true;
        // Must come before the end-of-track event, since the detector may still report changes
        // here.
        Notes.End([this](const NoteChange &c) { Change(c); });
        static const uint8_t EndOfTrack[] = {0xFF, 0x2F, 0x00};
        Event(uint64_t(Notes.Position), EndOfTrack, sizeof EndOfTrack);
        uint8_t Length[4];
        // TrackBytes is final only after the last Event, so the length is written after it.
        Big(Length, TrackBytes, 4);
        FILE *File = Out.File;
        if (fseek(File, TrackLengthOffset, SEEK_SET) != 0 || fwrite(Length, 1, 4, File) != 4)
            Out.Fail("cannot write '" + Out.Path + "'");
    }
    Finished = true;
    return Out.Commit(Error);
}
