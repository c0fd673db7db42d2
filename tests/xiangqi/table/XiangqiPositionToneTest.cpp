/*
 * Checks the tone made for a board point by measuring its samples. The file decides how the sound
 * is shared between left and right, and the rank decides its pitch. Samples come as left and right
 * in turn, which both helpers rely on when they step by two.
 */
#include "xiangqi/table/XiangqiPositionTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace SorrelDesktop {
namespace {

// The energy of the left and the right channel.
std::pair<double, double> Energy(int file, int rank) {
    double left = 0;
    double right = 0;
    const auto samples = XiangqiPositionTone::Samples(file, rank);
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        left += samples[i] * samples[i];
        right += samples[i + 1] * samples[i + 1];
    }
    return {left, right};
}

// Upward zero crossings a second, in the left channel (or the right when silent).
double Frequency(int file, int rank) {
    const auto samples = XiangqiPositionTone::Samples(file, rank);
    // File 1 has a silent left channel, so its crossings can be counted only in the right one.
    const std::size_t channel = file == 1 ? 1 : 0;
    int crossings = 0;
    // Starting one pair in keeps samples[i - 2] inside the buffer and on the same channel.
    for (std::size_t i = 2 + channel; i < samples.size(); i += 2) {
        crossings += samples[i - 2] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    return crossings / XiangqiPositionTone::Seconds;
}

TEST(XiangqiPositionTone, FilesGoFromLeftToRightAndRanksUp) {
    EXPECT_EQ(
        XiangqiPositionTone::Samples(5, 1).size(),
        2u * static_cast<std::size_t>(XiangqiPositionTone::Rate * XiangqiPositionTone::Seconds));
    // The player's leftmost file is 9.
    const auto [leftmostL, leftmostR] = Energy(9, 3);
    EXPECT_GT(leftmostL, 0);
    // Silence is judged relative to the loud side, so the limit does not depend on the volume.
    EXPECT_LT(leftmostR, leftmostL * 1e-6);
    const auto [rightmostL, rightmostR] = Energy(1, 3);
    EXPECT_LT(rightmostL, rightmostR * 1e-6);
    const auto [middleL, middleR] = Energy(5, 3);
    EXPECT_NEAR(middleL, middleR, middleL * 1e-3);
    const auto [nearL, nearR] = Energy(7, 3);
    EXPECT_GT(nearL, nearR);
    EXPECT_GT(nearR, 0);

    for (int rank = 2; rank <= 10; ++rank) {
        EXPECT_GT(Frequency(5, rank), Frequency(5, rank - 1) + 10) << rank;
    }
    // Counting whole crossings is coarse, hence the wide tolerance.
    EXPECT_NEAR(Frequency(5, 1), XiangqiPositionTone::Pitch(1), 30);
    EXPECT_NEAR(Frequency(9, 10), XiangqiPositionTone::Pitch(10), 30);
}

TEST(XiangqiPositionTone, StartsAndEndsSoftly) {
    const auto samples = XiangqiPositionTone::Samples(5, 5);
    EXPECT_EQ(samples.front(), 0.0f);
    // This is the last left sample.
    EXPECT_LT(std::abs(samples[samples.size() - 2]), 0.01f);
}

}  // namespace
}  // namespace SorrelDesktop
