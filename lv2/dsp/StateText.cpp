/*
 * Works out why a patch text was refused: its version is read afresh from the start, then the
 * state the engine's read left In in decides.
 */
#include "lv2/dsp/StateText.h"

#include "lsys/ClassicFormat.h"

StateText::StateText(const char *t, std::size_t n) : Text(t), Length(n), Whole(t, n), In(&Whole) {}

Refusal::Reason StateText::Why() const {
    // A buffer of its own, so In keeps its position and fail state for the check below.
    Buffer Again(Text, Length);
    std::istream Start(&Again);
    ClassicFormat Format(Start);
    int Version = 0;
    if (!(Start >> Version)) return Start.eof() ? Refusal::StateCut : Refusal::StateDamaged;
    if (Version <= 1) return Refusal::StateVersion;
    if (In.fail()) return In.eof() ? Refusal::StateCut : Refusal::StateDamaged;
    // Read whole, but the selected pattern is none of the four.
    return Refusal::StateUnplayable;
}
