/*
 * Checks the cue list that AudioPlan::Create builds from an event name, voice clips, two flags and
 * a number. Each cue pairs a voice with an effect, either of which may be blank, and comparing
 * whole vectors fixes the order as well as the content. In the expected lists the voices come
 * first and carry effects where they can, while the flag sounds and closing sounds follow as cues
 * without a voice.
 */
#include <gtest/gtest.h>

#include "doudizhu/audio/AudioPlan.h"

namespace SorrelDesktop {
namespace {

using Cues = std::vector<AudioCue>;

TEST(AudioPlanTest, DealVoicesThenDealAndStart) {
    EXPECT_EQ(AudioPlan::Create("deal", {}, false, false, 0), (Cues{{"", "deal"}, {"", "start"}}));
    // Both flags are true, yet neither multiply nor spring appears: a deal leaves them out.
    EXPECT_EQ(AudioPlan::Create("deal", {"voices/male/noorder"}, true, true, 0),
              (Cues{{"voices/male/noorder", ""}, {"", "deal"}, {"", "start"}}));
}

TEST(AudioPlanTest, SimpleEvents) {
    EXPECT_EQ(AudioPlan::Create("click", {"voices/female/order"}, false, false, 0),
              (Cues{{"voices/female/order", "click"}}));
    EXPECT_EQ(AudioPlan::Create("put", {}, false, false, 0), (Cues{{"", "put"}}));
    EXPECT_EQ(AudioPlan::Create("browse", {}, false, false, 0), (Cues{{"", "browse"}}));
    EXPECT_EQ(AudioPlan::Create("", {}, false, false, 0), Cues{});
}

TEST(AudioPlanTest, MoveSoundsRideOnTheClipsThatNameThem) {
    // With two voices the first carries play and the last the move's own effect; the first flag
    // adds multiply as a cue of its own.
    EXPECT_EQ(
        AudioPlan::Create("bomb", {"voices/male/403", "voices/male/zhadan"}, true, false, 13),
        (Cues{{"voices/male/403", "play"}, {"voices/male/zhadan", "bomb"}, {"", "multiply"}}));
    EXPECT_EQ(
        AudioPlan::Create("plane", {"voices/male/303", "voices/male/304", "voices/male/feiji"},
                          false, false, 8),
        (Cues{
            {"voices/male/303", "play"}, {"voices/male/304", ""}, {"voices/male/feiji", "plane"}}));
    // The only voice is first and last at once; here it takes bomb, and play is left out.
    EXPECT_EQ(AudioPlan::Create("bomb", {"voices/female/wangzha"}, false, false, 14),
              (Cues{{"voices/female/wangzha", "bomb"}}));
    EXPECT_EQ(
        AudioPlan::Create("pair_run", {"voices/male/103", "voices/male/liandui"}, false, false, 7),
        (Cues{{"voices/male/103", "play"}, {"voices/male/liandui", "pair_run"}}));
}

TEST(AudioPlanTest, ResultEndsWithMultiplySpringAndTheResult) {
    const std::vector<std::string> voices{"voices/male/103", "voices/male/104",
                                          "voices/male/105", "voices/male/106",
                                          "voices/male/107", "voices/male/shunzi"};
    // The last voice gets straight, which is not the event's name; win itself waits behind
    // multiply and spring.
    EXPECT_EQ(AudioPlan::Create("win", voices, true, true, 6),
              (Cues{{"voices/male/103", "play"},
                    {"voices/male/104", ""},
                    {"voices/male/105", ""},
                    {"voices/male/106", ""},
                    {"voices/male/107", ""},
                    {"voices/male/shunzi", "straight"},
                    {"", "multiply"},
                    {"", "spring"},
                    {"", "win"}}));
    // Without voices, play still opens the list as an effect-only cue.
    EXPECT_EQ(AudioPlan::Create("lose", {}, false, true, 1),
              (Cues{{"", "play"}, {"", "spring"}, {"", "lose"}}));
}

}  // namespace
}  // namespace SorrelDesktop
