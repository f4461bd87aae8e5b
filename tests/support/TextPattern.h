// A regular expression (ECMAScript, as std::regex takes it) for the tests that read text:
// compiled here once, in the support library, so the test sources that use one need not
// build <regex>, which is slow to compile, each on its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TextPattern {
public:
    explicit TextPattern(const std::string &Expression);
    ~TextPattern();
    TextPattern(const TextPattern &) = delete;
    TextPattern &operator=(const TextPattern &) = delete;

    // The first match in Text and its groups ([0] the whole match); empty when none.
    std::vector<std::string> Search(const std::string &Text) const;
    bool Finds(const std::string &Text) const { return !Search(Text).empty(); }
    // Whether the whole of Text matches.
    bool Matches(const std::string &Text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> Expression;
};
