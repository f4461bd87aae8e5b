// What a key does, by the `keys` port: a key on MIDI in (or, on the CV plug-in, the note on
// "note in" when "trigger in" rises) restarts the pattern ("Restart", as ever), moves every
// note played by the key's distance in semitones from middle C until the next key
// ("Transpose": no restart), or both. The move comes after the scale and range, and a note
// moved past 0..127 folds back by octaves. A note-off moves nothing. Plain numbers, no
// allocation: run()'s, called where a note goes out (MIDI out, note_out, pitch_out alike).
#pragma once

class KeyShift {
public:
    enum Mode { Restart, Transpose, TransposeAndRestart, Modes };
    static constexpr int MiddleC = 60;

    // A mode out of range is Restart; leaving the transposing modes ends the move.
    void SetMode(int m) {
        Current = m > Restart && m < Modes ? static_cast<Mode>(m) : Restart;
        if (!Transposes()) Shift = 0;
    }
    bool Restarts() const { return Current != Transpose; }
    bool Transposes() const { return Current != Restart; }
    // A key (a MIDI note) pressed: in the transposing modes, the move from now on.
    void Key(int Midi) {
        if (Transposes()) Shift = Midi - MiddleC;
    }
    int Semitones() const { return Shift; }
    // A note played, moved and folded into 0..127.
    int Move(int Midi) const { return Fold(Midi + Shift); }
    // A frequency of the player's note table (0 for silence) moved the same way: the table's
    // frequency of the moved note; unmoved, exactly as given.
    float Move(float Hz) const { return Shift == 0 || !(Hz > 0.0f) ? Hz : Moved(Hz); }
    // The MIDI note nearest a frequency above 0 Hz.
    static int Nearest(float Hz);
    static int Fold(int Midi);

private:
    float Moved(float Hz) const;

    Mode Current = Restart;
    int Shift = 0;
};
