// One pattern: a deterministic, context-free L-system over 8-bit symbols.
// A plain value type: rules (RuleHeads[i], RuleBodies[i]) and the string grown so far,
// all owned by value. NumRules always equals the length of both rule arrays; every
// operation here keeps the three in agreement.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "lsys/RandomSource.h"

class LSys {
public:
    LSys();
    LSys(const LSys &) = default;
    LSys(LSys &&) noexcept = default;
    LSys &operator=(const LSys &) = default;
    LSys &operator=(LSys &&) noexcept = default;
    ~LSys();

    void AddRule(char Head, std::string Body);
    void Kill();
    // One rewriting step: every symbol replaced by the body of the last rule it heads.
    void Process();
    // The string one rewriting step would make, leaving the pattern as it is (so a
    // caller can grow several patterns all or nothing).
    std::string Rewritten() const;
    std::string GetBranch(std::string Text);

    // Random side: every draw is Random.Draw(N), in a fixed order. By default that is
    // rand() % N, which nothing seeds.
    char GetRandomChar(int n, RandomSource &Random = RandomSource::Standard());
    void RandomiseRules(RandomSource &Random = RandomSource::Standard());
    LSys Mutate(int Rate, RandomSource &Random = RandomSource::Standard());

    // Text form and the rule log "log.txt".
    void StreamOut(std::ostream &out);
    void StreamIn(std::istream &in);
    void SaveRules(std::string Unused);

    int NumRules;
    std::vector<char> RuleHeads;
    std::vector<std::string> RuleBodies;
    std::string CurrentString;
};

float RandFloat(float min, float max, RandomSource &Random = RandomSource::Standard());
