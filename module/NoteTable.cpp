#include "module/NoteTable.h"

// 440 x 2^((n - 69) / 12) Hz for notes 0 to 127, to three decimals (two from note 124
// up), then four silent entries.
const float NoteTable[NoteTableSize] = {
    8.176f,    8.662f,    9.177f,    9.723f,    10.301f,   10.913f,   11.562f,   12.25f,    12.978f,   13.75f,
    14.568f,   15.434f,   16.352f,   17.324f,   18.354f,   19.445f,   20.602f,   21.827f,   23.125f,   24.5f,
    25.957f,   27.5f,     29.135f,   30.868f,   32.703f,   34.648f,   36.708f,   38.891f,   41.203f,   43.654f,
    46.249f,   48.999f,   51.913f,   55.0f,     58.27f,    61.735f,   65.406f,   69.296f,   73.416f,   77.782f,
    82.407f,   87.307f,   92.499f,   97.999f,   103.826f,  110.0f,    116.541f,  123.471f,  130.813f,  138.591f,
    146.832f,  155.563f,  164.814f,  174.614f,  184.997f,  195.998f,  207.652f,  220.0f,    233.082f,  246.942f,
    261.626f,  277.183f,  293.665f,  311.127f,  329.628f,  349.228f,  369.994f,  391.995f,  415.305f,  440.0f,
    466.164f,  493.883f,  523.251f,  554.365f,  587.33f,   622.254f,  659.255f,  698.456f,  739.989f,  783.991f,
    830.609f,  880.0f,    932.328f,  987.767f,  1046.502f, 1108.731f, 1174.659f, 1244.508f, 1318.51f,  1396.913f,
    1479.978f, 1567.982f, 1661.219f, 1760.0f,   1864.655f, 1975.533f, 2093.005f, 2217.461f, 2349.318f, 2489.016f,
    2637.02f,  2793.826f, 2959.955f, 3135.963f, 3322.438f, 3520.0f,   3729.31f,  3951.066f, 4186.009f, 4434.922f,
    4698.636f, 4978.032f, 5274.041f, 5587.652f, 5919.911f, 6271.927f, 6644.875f, 7040.0f,   7458.62f,  7902.133f,
    8372.018f, 8869.844f, 9397.273f, 9956.063f, 10548.08f, 11175.3f,  11839.82f, 12543.85f, 0.0f,      0.0f,
    0.0f,      0.0f,
};

// The table interval (NoteTable[j], NoteTable[j + 1]] that holds f, or Keep when none
// does. f stays in double: rounding it to float first would move it across a bound.
// Only the rising entries 0 to 127 can bound an interval (the silent ones after them
// never lie above f), so a binary search over them finds the one a scan of all would.
int NoteTableInterval(double f, int Keep) {
    constexpr int Top = 127;
    if (!(NoteTable[0] < f && f <= NoteTable[Top])) return Keep;
    // NoteTable[Low] < f <= NoteTable[High] holds throughout.
    int Low = 0, High = Top;
    while (High - Low > 1) {
        const int Mid = (Low + High) / 2;
        if (NoteTable[Mid] < f)
            Low = Mid;
        else
            High = Mid;
    }
    return Low;
}
