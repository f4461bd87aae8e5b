/*
 * Supplies two sources, each a function-local static built on first use and shared by reference.
 */
#include "lsys/RandomSource.h"

#include <cstdlib>

namespace {

class StandardRandom : public RandomSource {
public:
    // A Bound of 0 would divide by zero here.
    int Draw(int Bound) override { return rand() % Bound; }
};

}  // namespace

RandomSource &RandomSource::Standard() {
    static StandardRandom Source;
    return Source;
}

namespace {

struct NoRandom : RandomSource {
    // Zero is in range for every Bound above 0.
    int Draw(int) override { return 0; }
};

}  // namespace

RandomSource &RandomSource::Unused() {
    static NoRandom Source;
    return Source;
}
