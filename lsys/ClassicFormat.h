// Puts a stream into the classic "C" format for the life of this object (classic locale,
// default flags, precision 6, width 0, fill ' ') and gives the stream its own settings
// back afterwards, so the text written and read is the same bytes whatever locale or
// formatting the caller's stream carries.
#pragma once

#include <ios>
#include <locale>

class ClassicFormat {
public:
    explicit ClassicFormat(std::ios &s)
        : Stream(s), Flags(s.flags()), Precision(s.precision()), Width(s.width()), Fill(s.fill()),
          Locale(s.imbue(std::locale::classic())) {
        s.flags(std::ios_base::dec | std::ios_base::skipws);
        s.precision(6);
        s.width(0);
        s.fill(' ');
    }
    ~ClassicFormat() {
        Stream.imbue(Locale);
        Stream.flags(Flags);
        Stream.precision(Precision);
        Stream.width(Width);
        Stream.fill(Fill);
    }
    ClassicFormat(const ClassicFormat &) = delete;
    ClassicFormat &operator=(const ClassicFormat &) = delete;

private:
    std::ios &Stream;
    std::ios_base::fmtflags Flags;
    std::streamsize Precision;
    std::streamsize Width;
    char Fill;
    std::locale Locale;
};
