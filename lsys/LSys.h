// One pattern: a deterministic, context-free L-system over 8-bit symbols.
// A plain value type: rules (RuleHeads[i], RuleBodies[i]) and the string grown so far,
// all owned by value. NumRules always equals the length of both rule arrays; every
// operation here keeps the three in agreement.
#pragma once

#include <cstddef>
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
    // The length CurrentString would have after Steps rewriting steps, worked out from the
    // rules without growing anything; a length above Limit is given as Limit + 1.
    std::size_t GrownLength(long long Steps, std::size_t Limit) const;
    // The longest string a command may grow: one that would grow longer is refused before
    // anything is allocated, so that a module inside a host cannot take the machine's memory.
    static constexpr std::size_t LongestString = std::size_t(64) << 20;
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
