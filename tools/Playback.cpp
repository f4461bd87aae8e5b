/*
 * Runs the Player, giving it a maker of export sinks only when the options ask for exports.
 */
#include "tools/Playback.h"

#include <memory>

#include "export/SinkSet.h"
#include "host/Player.h"
#include "host/Rack.h"

void Playback::Play(Rack &R, const PlayOptions &o, std::ostream &Out, const PatternFn &Patterns) {
    Player::SinkMaker MakeSink;
    if (o.Any()) {
        const int Rate = R.Info->SampleRate;
        // o and Patterns are held by reference, so the maker must not outlive this call.
        MakeSink = [&o, &Patterns, Rate](TavrinPlugin &Module, long long Total) -> std::unique_ptr<BlockSink> {
            std::array<std::string, 4> Strings;
            if (!o.Png.empty() && Patterns) Strings = Patterns(Module);
            return std::make_unique<SinkSet>(o, Rate, Total, &Strings);
        };
    }
    Player::Play(R, o, Out, MakeSink);
}
