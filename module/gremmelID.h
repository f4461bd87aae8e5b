// The module type number gremmel is known by: what its library's GetID returns, and what a
// host's patch file records for each gremmel module.
#pragma once

constexpr int GremmelID = 100;
