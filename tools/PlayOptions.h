// What one headless run should do: the player's part (how long, which signals, events,
// the patch to save) and the exports to write. Filled from the command line (or a shaping
// script's play step); Playback hands each part to its layer.
#pragma once

#include "export/ExportOptions.h"
#include "host/RunOptions.h"

struct PlayOptions : RunOptions, ExportOptions {};
