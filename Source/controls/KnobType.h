#pragma once

// The kind of an editor knob; it selects how a knob with built-in meter draws its face.
enum class KnobType : int
{
    Plain = 0,
    Threshold = 1,
    Hysteresis = 2,
    Gain = 3,
    Output = 4,
    Detect = 5
};
