// A restored state's patch text, read where the host keeps it, without copying it first;
// and why the engine did not take it. restore()'s; owns nothing of the text.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

#include "instrument/Refusal.h"

class StateText {
public:
    // Length bytes of Text as a stream.
    StateText(const char *Text, std::size_t Length);
    std::istream &Stream() { return In; }
    // Why a text the engine refused was refused, once In read it as far as it could.
    Refusal::Reason Why() const;

private:
    struct Buffer : std::streambuf {
        Buffer(const char *Text, std::size_t Size) {
            char *p = const_cast<char *>(Text);
            setg(p, p, p + Size);
        }
    };
    const char *Text;
    std::size_t Length;
    Buffer Whole;
    std::istream In;
};
