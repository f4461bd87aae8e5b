/*
 * Compiles the expression once, at construction, and runs searches and whole-text matches against
 * it.
 */
#include "support/TextPattern.h"

#include <regex>

struct TextPattern::Compiled {
    std::regex Expression;
};

TextPattern::TextPattern(const std::string &e) : Expression(new Compiled{std::regex(e)}) {}

// Defined here because unique_ptr can delete Compiled only where that type is complete.
TextPattern::~TextPattern() = default;

std::vector<std::string> TextPattern::Search(const std::string &Text) const {
    std::smatch m;
    if (!std::regex_search(Text, m, Expression->Expression)) return {};
    std::vector<std::string> Groups;
    for (const auto &g : m) Groups.push_back(g.str());
    return Groups;
}

bool TextPattern::Matches(const std::string &Text) const { return std::regex_match(Text, Expression->Expression); }
