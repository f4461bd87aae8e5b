#include "lv2/ui/PatternPicture.h"

#include <algorithm>

void PatternPicture::Update(const std::string &Text, long long NewSize, const Scale &Keys) {
    Size = NewSize;
    Drawn.clear();
    Shown = 0;
    Playing = false;
    if (Size < 0) return;
    Shown = static_cast<int>(std::min<long long>(PassSteps(), Cap));
    const Phrase Pass(Text, Keys, Shown);
    Drawn = Pass.Notes();
    // The rule looks at the first RuleSteps steps, round the loop for a short pattern: a
    // pass drawn that far already holds them, only a shorter one needs stepping again.
    Playing = Shown >= Phrase::RuleSteps ? Pass.Plays() : Phrase(Text, Keys).Plays();
}
