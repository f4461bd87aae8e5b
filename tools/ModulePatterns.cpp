#include "host/GremmelText.h"

#include <sstream>

#include "framework/TavrinPlugin.h"

std::array<std::string, 4> GremmelText::Patterns(std::istream &s) {
    std::array<std::string, 4> Out;
    int Version = 0;
    if (!(s >> Version) || Version <= 1) return Out;
    std::string Field;
    for (int i = 0; i < 11; i++)
        if (!(s >> Field)) return Out;
    for (std::string &p : Out) {
        // Format number, length, one blank, the string, then the rule count and rules.
        long long Format = 0, Length = 0, Rules = 0;
        if (!(s >> Format >> Length) || Length < 0) return Out;
        s.get();
        std::string Str;
        for (long long i = 0; i < Length; i++) {
            int c = s.peek();
            if (c == std::char_traits<char>::eof() || c == '\n') break;
            Str.push_back(static_cast<char>(s.get()));
        }
        if (!(s >> Rules) || Rules < 0) return Out;
        for (long long r = 0; r < Rules; r++) {
            char Head;
            long long BodyLength = 0;
            if (!(s >> Head >> BodyLength) || BodyLength < 0) return Out;
            s.get();
            for (long long i = 0; i < BodyLength && s.peek() != '\n' && s.peek() != std::char_traits<char>::eof(); i++)
                s.get();
        }
        p = Str;
    }
    return Out;
}

std::array<std::string, 4> GremmelText::Patterns(TavrinPlugin &Module) {
    std::stringstream Text;
    Module.StreamOut(Text);
    return Patterns(Text);
}
