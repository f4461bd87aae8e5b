/*
 * Writes the fields as one text line and reads them back in that same order.
 */
#include "module/PlayerState.h"

#include <istream>
#include <ostream>

void PlayerState::Write(std::ostream &s) const {
    s << ' ' << static_cast<double>(StepTime) << ' ' << static_cast<double>(Clock) << ' ' << Position << ' '
      << (NoteCut ? 1 : 0) << ' ' << Current << ' ' << Generations << ' ' << Mutation << ' '
      << static_cast<double>(OutFrequency) << ' ' << static_cast<double>(OutTrigger) << ' ' << NotePointer << ' '
      << InNote << '\n'
      << std::flush;
}

void PlayerState::Read(std::istream &s) {
    // A number other than 0 or 1 for NoteCut fails the stream, and the fields after it stay
    // unchanged.
    s >> StepTime >> Clock >> Position >> NoteCut >> Current >> Generations >> Mutation >> OutFrequency >> OutTrigger >>
        NotePointer >> InNote;
}
