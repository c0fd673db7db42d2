/*
 * Checks that font resources load through a worker queue, where a name outside the given list
 * completes with null instead of an error.
 */
#include "platform/headless/HeadlessFonts.h"

#include <gtest/gtest.h>

#include "platform/shared/WorkerQueue.h"

namespace SorrelDesktop::Platform::Headless {
namespace {

using Shared::WorkerQueue;

TEST(HeadlessFontsTest, ResourcesLoadInTheBackgroundAndUnknownOnesAreEmpty) {
    WorkerQueue tasks;
    HeadlessFonts fonts(tasks, {"DoudizhuFont"});
    auto known = fonts.LoadResource("DoudizhuFont");
    auto unknown = fonts.LoadResource("Missing");
    tasks.WaitIdle();
    ASSERT_TRUE(known.Done() && unknown.Done());
    ASSERT_NE(known.Get(), nullptr);
    EXPECT_EQ(known.Get()->Name(), "DoudizhuFont");
    EXPECT_EQ(unknown.Get(), nullptr);

    // The first family in the list gives the font its name; the later ones are alternatives.
    const auto fallback = fonts.CreateDynamic({"Noto Sans CJK SC", "sans-serif"}, 24);
    EXPECT_EQ(fallback->Name(), "Noto Sans CJK SC");
    EXPECT_EQ(fallback->Size(), 24);
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Headless
