#include <gtest/gtest.h>

#include <optional>

#include "desktop/engine/EngineLevel.h"

namespace SorrelDesktop::Desktop {
namespace {

TEST(EngineLevel, EachLevelIsStrongerThanTheOneBelowUpToFullStrength) {
    // Stronger: a higher skill, or the same skill with a longer think.
    std::optional<EngineLevel> below;
    for (int level = 0; level < 5; ++level) {
        const auto settings = EngineLevel::For(level);
        ASSERT_TRUE(settings) << level;
        EXPECT_GT(settings->ThinkMs, 0) << level;
        EXPECT_GE(settings->Skill, -20) << level;
        EXPECT_LE(settings->Skill, EngineLevel::FullStrength) << level;
        if (below) {
            EXPECT_TRUE(settings->Skill > below->Skill ||
                        (settings->Skill == below->Skill && settings->ThinkMs > below->ThinkMs))
                << level;
        }
        below = settings;
    }
    // 最强 is the engine at full strength, thinking as long as the table's reference.
    EXPECT_EQ(EngineLevel::For(4)->Skill, EngineLevel::FullStrength);
    EXPECT_EQ(EngineLevel::For(4)->ThinkMs, 5000);
}

TEST(EngineLevel, LevelsOutsideTheTableHaveNoSettings) {
    EXPECT_EQ(EngineLevel::For(-1), std::nullopt);
    EXPECT_EQ(EngineLevel::For(5), std::nullopt);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
