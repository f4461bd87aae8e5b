#include "instrument/Phrase.h"

#include <algorithm>
#include <set>

#include "lsys/LSys.h"
#include "module/gremmelEngine.h"

namespace {

// No draws: a player made for a phrase grows no patterns of its own worth keeping.
class NoDraws : public RandomSource {
public:
    int Draw(int) override { return 0; }
};

}  // namespace

Phrase::Phrase(const std::string &Pattern, const Scale &Keys, int Steps) : Length(std::max(Steps, 0)) {
    NoDraws None;
    gremmelEngine Player(None);
    Player.Patterns[0] = LSys();
    // A step plays one symbol, so the steps played never read past the first Length: a
    // long pattern is not copied whole.
    Player.Patterns[0].CurrentString = Pattern.substr(0, static_cast<std::size_t>(Length));
    Player.SetCurrent(0);
    Player.SetNoteCut(false);
    Player.Notes = gremmelEngine::NoteMap{Keys.Frequencies, Keys.Entries};
    // The first step plays the first symbol.
    Player.Position = -1;
    Player.NotePointer = Player.InNote = 60;
    Player.OutFrequency = Player.OutTrigger = 0.0f;

    // What the MIDI output makes of the player's two outputs after each step.
    bool Sounding = false;
    float Frequency = 0.0f;
    int Open = -1;  // the reported note still sounding, as an index into Played
    for (int s = 0; s < Length; ++s) {
        Player.Step();
        const bool High = Player.OutTrigger >= 0.01f;
        if (Sounding && (!High || Player.OutFrequency != Frequency)) {
            if (Open >= 0) Played[Open].Steps = s - Played[Open].Step;
            Sounding = false;
            Open = -1;
        }
        if (High && !Sounding) {
            Sounding = true;
            Frequency = Player.OutFrequency;
            const int Midi = Keys.Note(Player.NotePointer);
            if (Midi != Scale::Silent && Frequency > 0.0f) {
                Played.push_back(Note{s, 0, Midi, Player.Position});
                Open = static_cast<int>(Played.size()) - 1;
            }
        }
    }
    if (Open >= 0) Played[Open].Steps = Length - Played[Open].Step;
}

int Phrase::Shortfall() const {
    int Ons = 0, Gap = 0, Last = -1;
    std::set<int> Pitches;
    for (const Note &n : Played) {
        if (n.Step >= RuleSteps) break;
        ++Ons;
        Pitches.insert(n.Midi);
        Gap = std::max(Gap, n.Step - Last - 1);
        Last = n.Step;
    }
    Gap = std::max(Gap, std::min(Length, RuleSteps) - Last - 1);
    const int First = Played.empty() ? RuleSteps : Played.front().Step;
    // Each missing note-on or pitch weighs as much as a step too many in a gap.
    return 4 * std::max(0, RuleNotes - Ons) + 4 * std::max(0, RulePitches - static_cast<int>(Pitches.size())) +
           std::max(0, First - (FirstWithin - 1)) + std::max(0, Gap - (LongestGap - 1));
}
