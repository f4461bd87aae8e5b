// The sample format of a voice WAV export, apart from the export so that play options can
// carry it.
#pragma once

enum class WavFormat { Pcm16, Float };
