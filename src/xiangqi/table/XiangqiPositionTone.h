#pragma once

#include <vector>

namespace SorrelDesktop {

// The short tone of a board point: from left to right as the player sees the
// files, higher the further the rank lies from the player's back rank.
class XiangqiPositionTone {
  public:
    static constexpr int Rate = 22050;
    static constexpr double Seconds = 0.07;

    // File 1 to 9 from the player's right, rank 1 to 10 from the back rank.
    static double Pitch(int rank);
    // −1 full left to 1 full right.
    static double Pan(int file);
    // Interleaved stereo samples.
    static std::vector<float> Samples(int file, int rank);
};

}  // namespace SorrelDesktop
