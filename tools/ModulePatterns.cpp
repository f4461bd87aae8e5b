#include "tools/ModulePatterns.h"

#include <limits>
#include <sstream>

#include "framework/TavrinPlugin.h"
#include "lsys/LSys.h"

std::array<std::string, 4> ModulePatterns::Read(std::istream &s) {
    std::array<std::string, 4> Out;
    int Version = 0;
    if (!(s >> Version) || Version <= 1) return Out;
    // The module's settings take the rest of the first line; the patterns follow it.
    s.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    for (std::string &p : Out) {
        LSys Pattern;
        Pattern.StreamIn(s);
        if (!s) break;
        p = std::move(Pattern.CurrentString);
    }
    return Out;
}

std::array<std::string, 4> ModulePatterns::Of(TavrinPlugin &Module) {
    std::stringstream Text;
    Module.StreamOut(Text);
    return Read(Text);
}
