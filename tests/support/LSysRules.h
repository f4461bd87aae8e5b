// Small pattern builders shared by the engine's tests and its benchmark: a pattern made
// from a rule list, and the rewriting step done literally (every rule scanned for every
// symbol, the last match winning), the reference the table-driven step must equal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lsys/LSys.h"

using Rules = std::vector<std::pair<char, std::string>>;

inline LSys Make(const Rules &rules, std::string current) {
    LSys l;
    for (const auto &r : rules) l.AddRule(r.first, r.second);
    l.CurrentString = std::move(current);
    return l;
}

inline std::string LiteralScan(const LSys &l) {
    std::string out;
    for (const char s : l.CurrentString) {
        std::string rep(1, s);
        for (int i = 0; i < l.NumRules; ++i)
            if (l.RuleHeads[i] == s) rep = l.RuleBodies[i];
        out += rep;
    }
    return out;
}
