#include "xiangqi/table/XiangqiPositionTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SorrelDesktop {

namespace {

constexpr double BackRankPitch = 330;
constexpr double Loudness = 0.35;
// Soft edges, so that the tone does not click.
constexpr double Attack = 0.005;
constexpr double Release = 0.03;

}  // namespace

double XiangqiPositionTone::Pitch(int rank) {
    // A whole tone a rank: ten ranks span a ninth and a half.
    return BackRankPitch * std::pow(2.0, 2.0 * (rank - 1) / 12.0);
}

double XiangqiPositionTone::Pan(int file) {
    // File 9 is the player's leftmost, file 1 the rightmost.
    return (5.0 - file) / 4.0;
}

std::vector<float> XiangqiPositionTone::Samples(int file, int rank) {
    const auto frames = static_cast<int>(Rate * Seconds);
    const double angle = (Pan(file) + 1) * std::numbers::pi / 4;
    const double left = std::cos(angle) * Loudness;
    const double right = std::sin(angle) * Loudness;
    const double pitch = Pitch(rank);
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double envelope = std::min({1.0, t / Attack, (Seconds - t) / Release});
        const double wave = std::sin(2 * std::numbers::pi * pitch * t) * envelope;
        samples.push_back(static_cast<float>(wave * left));
        samples.push_back(static_cast<float>(wave * right));
    }
    return samples;
}

}  // namespace SorrelDesktop
