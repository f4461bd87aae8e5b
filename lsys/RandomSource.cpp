/*
 * Supplies the process-wide default source, a single function-local static built on first use.
 */
#include "lsys/RandomSource.h"

#include <cstdlib>

namespace {

class StandardRandom : public RandomSource {
public:
    int Draw(int Bound) override { return rand() % Bound; }
};

}  // namespace

RandomSource &RandomSource::Standard() {
    static StandardRandom Source;
    return Source;
}
