// A headless run as the tools play it: the Player with the export sinks the options ask
// for wired in from outside, so the host layer never sees the exports.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <string>

#include "tools/PlayOptions.h"

class Rack;
class TavrinPlugin;

class Playback {
public:
    // The four pattern strings of a module, for the piano roll.
    using PatternFn = std::function<std::array<std::string, 4>(TavrinPlugin &)>;

    // Plays R as Player::Play does, exporting what Options ask for. Throws HostError.
    static void Play(Rack &R, const PlayOptions &Options, std::ostream &Out, const PatternFn &Patterns);
};
