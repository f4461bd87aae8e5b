// libFuzzer target: one pattern reads the input as its text form.
#include <cstdio>
#include <cstdlib>

#include "tests/support/PatchProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::string fault = PatchProbe::CheckPatternText(Data, Size);
    if (!fault.empty()) {
        std::fprintf(stderr, "pattern text fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
