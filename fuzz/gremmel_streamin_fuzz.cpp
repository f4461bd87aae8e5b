// libFuzzer target: the module reads the input as its patch text.
#include <cstdio>
#include <cstdlib>

#include "tests/support/PatchProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::string fault = PatchProbe::CheckModuleText(Data, Size);
    if (!fault.empty()) {
        std::fprintf(stderr, "patch text fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
