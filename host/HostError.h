// The one error the host layer raises: a complete, one-line message meant for a person
// (what failed and why), printed as it stands by the command-line tools.
#pragma once

#include <stdexcept>

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
