#pragma once

// The battle counts its rules in frames, 40 to a second: the engine's frame interval is one 40th of a
// second, and a power-up of N seconds lasts N × 40 frames.
constexpr int kFramesPerSecond = 40;
