// Every new pattern plays: Clear's, Breed's and a fresh instance's, redrawn from the
// instance's own generator, at a table of scales, roots and ranges.
#include "instrument/Redraw.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "instrument/Phrase.h"
#include "lsys/Xoshiro256.h"
#include "module/gremmelEngine.h"

namespace {

struct Keys {
    int Type, Root, Low, High;
};
// The defaults, the module's own table, a narrow range and a scale of few notes.
const Keys Table[] = {{Scale::MinorPentatonic, 9, 48, 84},
                      {Scale::Chromatic, 0, 0, 127},
                      {Scale::Major, 2, 60, 67},
                      {Scale::WholeTone, 5, 36, 96},
                      {Scale::Blues, 11, 40, 52}};

Scale At(const Keys &k) {
    Scale s;
    s.Set(k.Type, k.Root, k.Low, k.High);
    return s;
}

// A source that gives the same number every time: no pattern it draws ever plays a note.
class Constant : public RandomSource {
public:
    int Draw(int) override { return 0; }
};

TEST(Redraw, FreshClearAndBreedPlayAtEveryScale) {
    srand(77);
    const int Expected = rand();
    srand(77);
    for (int n = 0; n < 50; ++n) {
        const Keys &k = Table[n % 5];
        const Scale s = At(k);
        Xoshiro256 g(static_cast<uint64_t>(n));
        gremmelEngine e(g);
        Redraw::Result r = Redraw::Fresh(e, g, s);
        ASSERT_TRUE(r.Reached) << n;
        EXPECT_EQ(r.Plays, 0xFu) << n;
        EXPECT_EQ(e.Current, 0);
        EXPECT_FALSE(e.Undo()) << "a fresh instance has nothing to undo";
        r = Redraw::Clear(e, g, s);
        ASSERT_TRUE(r.Made && r.Reached) << n;
        EXPECT_EQ(r.Plays, 0xFu) << n;
        e.Current = n % 4;
        e.Mutation = 20;
        e.Push();
        r = Redraw::Breed(e, g, s);
        ASSERT_TRUE(r.Made && r.Reached) << n;
        // The parent stays as it was, whether it plays or not.
        EXPECT_EQ(r.Plays | (1u << e.Current), 0xFu) << n;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Phrase(e.Patterns[i].CurrentString, s).Plays(), (r.Plays >> i & 1) != 0);
        // One undo goes back past the redraws to the patterns before the Breed.
        const std::string Child = e.Patterns[(e.Current + 1) % 4].CurrentString;
        ASSERT_TRUE(e.Undo());
        ASSERT_TRUE(e.Redo());
        EXPECT_EQ(e.Patterns[(e.Current + 1) % 4].CurrentString, Child);
    }
    EXPECT_EQ(rand(), Expected) << "the instance's generator alone is drawn from";
}

TEST(Redraw, AfterTheBoundTheClosestDrawStands) {
    Constant c;
    gremmelEngine e(c);
    const Redraw::Result r = Redraw::Clear(e, c, At(Table[0]));
    EXPECT_TRUE(r.Made);
    EXPECT_FALSE(r.Reached);
    EXPECT_EQ(r.MostTries, Redraw::Tries);
    EXPECT_EQ(r.Plays, 0u);
    // A parent that cannot play and no mutation to change it: the children are its copies.
    Xoshiro256 g(1);
    gremmelEngine Silent(g);
    Silent.Mutation = 0;
    const Redraw::Result b = Redraw::Breed(Silent, g, At(Table[0]));
    EXPECT_FALSE(b.Reached);
    EXPECT_EQ(b.MostTries, Redraw::Tries);
}

}  // namespace
