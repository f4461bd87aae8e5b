// The host's beat grid laid over the plug-in's blocks. Fed the time positions the host sends,
// each at its frame in the block, it tells where the steps of a synced player fall (exact to
// the sample), whether the player plays or holds, and which step restarts the pattern after
// the transport started or jumped. Grid points are worked out from the last position and a
// whole frame count, never summed up step by step, so nothing drifts however long it runs.
// One per plug-in instance, used on the audio thread only; plain numbers in, no allocation.
// Whatever the host sends, nothing here is undefined: values far outside what a transport
// can mean make the position unusable (the player holds), and every conversion to an
// integer is bounded, with bars kept within BarLimit of bar 0.
#pragma once

#include <cstdint>

class TransportSync {
public:
    // One time position as the host sent it; a field the host left out is NaN.
    struct Time {
        double Frame, Speed, Bar, BarBeat, Beat, BeatUnit, BeatsPerBar, BeatsPerMinute;
    };
    // A position with every field absent, to fill in.
    static Time Absent();

    // Divisions by index, as their labels name them.
    static constexpr int Divisions = 9;
    static const char *const DivisionLabels[Divisions];

    // What a usable position may say; beyond these the player holds until a better one.
    static constexpr double MinBeatsPerBar = 1.0 / 256.0, MaxBeatsPerBar = 65536.0;
    static constexpr double MinBeatsPerMinute = 1.0 / 256.0, MaxBeatsPerMinute = 1.0e6;
    static constexpr double MaxSpeed = 1024.0;
    // A beat unit outside [1, MaxBeatUnit] is not taken.
    static constexpr double MaxBeatUnit = 1024.0;
    // Bar, beat and frame values of larger magnitude count as not sent.
    static constexpr double PositionLimit = 1.0e15;
    static constexpr int64_t BarLimit = 1000000000000000;

    TransportSync();

    void SetSampleRate(double Rate);
    // The grid, by index (out of range is clamped); it counts from the next unplayed frame.
    void SetDivision(int Index);
    // The pattern restarts at the next grid point reached, as when the transport starts.
    void Restart();
    // A position the host sent at frame Offset of the current block. Offsets within a block
    // come in order, before NextStep is asked about the frames at and after them.
    void Take(uint32_t Offset, const Time &t);
    // The frame of the next grid point in [From, To) of the current block, or To if none.
    uint32_t NextStep(uint32_t From, uint32_t To);
    // The step at the frame NextStep gave is played; true when it restarts the pattern.
    bool Step();
    // Every second grid point of a bar comes Swing percent of a pair of points after the
    // pair's start (Meter::SwingShift); every LoopBars bars (0: never), counted from the
    // transport's bar 0, a loop begins on the bar's first point.
    void SetMeter(int LoopBars, int Swing);
    // The point last played began a loop: the pattern starts again from its first symbol.
    bool Looped() const { return LoopStarted; }
    // Whether a synced player runs. It holds with its notes ended while the transport
    // stands, while no usable position is known, and from a start or jump to its grid point.
    bool Playing() const { return Known && Rolling && !Restarting; }
    // The current block of Count frames is done.
    void EndBlock(uint32_t Count) {
        BlockStart += Count;
        if (Now < BlockStart) Now = BlockStart;
    }

    double SampleRate;
    int Division;
    // The grid step in beats is GridNum / GridDen, kept as whole numbers so that every grid
    // point's beat is one correctly rounded division.
    int64_t GridNum;
    int64_t GridDen;

    // Frames are counted from activation; BlockStart is the current block's first frame and
    // Now the first frame at which a step may still fall.
    int64_t BlockStart;
    int64_t Now;

    // The last position: at our frame AnchorFrame the host was at beat AnchorBarBeat of bar
    // AnchorBar (and at its own frame AnchorHostFrame, NaN if it sends none).
    bool Known;
    bool Rolling;
    int64_t AnchorFrame;
    double AnchorHostFrame;
    int64_t AnchorBar;
    double AnchorBarBeat;
    double BeatsPerBar;
    double BeatUnit;
    double BeatsPerMinute;
    double Speed;

    // A start or jump waits for its first grid point.
    bool Restarting;
    // The grid point last played, as bar and beat, so that no point plays twice.
    bool HaveLast;
    int64_t LastBar;
    double LastBeat;
    // The grid point to play next, worked out when first asked for.
    bool NextValid;
    int64_t NextBar;
    int64_t NextIndex;
    int64_t NextFrame;
    int LoopBars;
    int Swing;
    bool LoopStarted;

private:
    bool Usable() const;
    void SetGrid();
    double PointBeat(int64_t Index) const;
    int64_t PointsInBar() const;
    int64_t FloorIndex(double Beat) const;
    void PositionAt(int64_t Frame, int64_t &Bar, double &Beat) const;
    int64_t GridFrame(int64_t Bar, int64_t Index) const;
    void FindNext();
};
