#include <gtest/gtest.h>

#include <optional>

#include "desktop/engine/EngineLevel.h"

namespace SorrelDesktop::Desktop {
namespace {

TEST(EngineLevel, EachLevelThinksForTheTablesTimeAndGetsStronger) {
    // The chess table's think times of 入门, 普通, 困难, 大师 and 最强.
    constexpr int ThinkMs[] = {200, 500, 1000, 2500, 5000};
    int previousSkill = -21;
    for (int level = 0; level < 5; ++level) {
        const auto settings = EngineLevel::For(level);
        ASSERT_TRUE(settings) << level;
        EXPECT_EQ(settings->ThinkMs, ThinkMs[level]) << level;
        EXPECT_GT(settings->Skill, previousSkill) << level;
        EXPECT_GE(settings->Skill, -20);
        EXPECT_LE(settings->Skill, 20);
        previousSkill = settings->Skill;
    }
    // 入门 is the engine's weakest play, 最强 its full strength.
    EXPECT_EQ(EngineLevel::For(0)->Skill, -20);
    EXPECT_EQ(EngineLevel::For(4)->Skill, 20);
}

TEST(EngineLevel, LevelsOutsideTheTableHaveNoSettings) {
    EXPECT_EQ(EngineLevel::For(-1), std::nullopt);
    EXPECT_EQ(EngineLevel::For(5), std::nullopt);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
