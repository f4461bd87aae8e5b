#include "lv2/dsp/MidiInput.h"

namespace {

constexpr uint8_t NoteOnStatus = 0x90, NoteOffStatus = 0x80, ControlStatus = 0xB0;
constexpr uint8_t AllSoundOff = 120, AllNotesOffController = 123;

}  // namespace

MidiInput::Heard MidiInput::Take(const uint8_t *m, uint32_t Size) {
    // A damaged message, and with a channel chosen the other channels, are not heard at
    // all, notes included.
    if (!MidiControl::Whole(m, Size) || !Controller.Hears(m[0])) return {};
    const MidiControl::Request r = Controller.Take(m, Size);
    if (r.What == MidiControl::Action::Select) return {Heard::Select, r.Pattern};
    if (r.What == MidiControl::Action::Press) return {Heard::Command, static_cast<int>(r.Command)};
    const uint8_t Kind = m[0] & 0xF0;
    const int Channel = m[0] & 0x0F;
    const int Note = m[1];
    if (Kind == NoteOnStatus && m[2] > 0) {
        Keys.Key(Note);
        // Transposing alone, a key reaches nothing of the player.
        if (!Keys.Restarts()) return {};
        Down.On(Channel, Note);
        Pending = true;
        return {Heard::Key, Note};
    }
    if (Kind == NoteOffStatus || Kind == NoteOnStatus)
        Down.Off(Channel, Note);
    else if (Kind == ControlStatus && (m[1] == AllSoundOff || m[1] == AllNotesOffController))
        Down.Clear();
    return {};
}
