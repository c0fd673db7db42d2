/*
 * Checks loading, stepping and wording of the sound levels, using in-memory settings and a log
 * that only collects messages. Stored values are text, so broken ones can be planted directly in
 * the map; loading replaces each by its default and reports them together.
 */
#include "desktop/host/SoundSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace SorrelDesktop::Desktop {
namespace {

// Both kinds of value share one map of text, so a number set as an integer can be read as text.
// GetInt falls back only for a missing key; text that is no number makes std::stoi throw.
class MapSettings : public Platform::Settings {
  public:
    int GetInt(const std::string& key, int fallback) const override {
        const auto found = values.find(key);
        return found == values.end() ? fallback : std::stoi(found->second);
    }
    void SetInt(const std::string& key, int value) override { values[key] = std::to_string(value); }
    std::string GetText(const std::string& key, const std::string& fallback) const override {
        const auto found = values.find(key);
        return found == values.end() ? fallback : found->second;
    }
    void SetText(const std::string& key, const std::string& value) override { values[key] = value; }
    void Save() override {}

    std::map<std::string, std::string> values;
};

class RecordingLog : public Platform::Log {
  public:
    void Error(const std::string& message) override { errors.push_back(message); }
    void Warning(const std::string& message) override { warnings.push_back(message); }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

TEST(SoundSettingsTest, StoredValuesAreTakenAndBadOnesKeepTheirDefaultsWithOneWarning) {
    MapSettings store;
    // Music at 55 is within 0 to 100 but no multiple of ten. The nickname is no sound level and
    // must not turn up in the warning.
    store.values = {{"sorrel.speech.rate", "6"},     {"sorrel.volume.speech", "110"},
                    {"sorrel.volume.voices", "abc"}, {"sorrel.volume.effects", "30"},
                    {"sorrel.volume.music", "55"},   {"sorrel.online.nickname", "小林"}};
    RecordingLog log;
    const SoundSettings sound = SoundSettings::Load(store, log);
    EXPECT_EQ(sound.Get(SoundControl::Rate), 6);
    EXPECT_EQ(sound.Get(SoundControl::Speech), 100);
    EXPECT_EQ(sound.Get(SoundControl::Voices), 100);
    EXPECT_EQ(sound.Get(SoundControl::Effects), 30);
    EXPECT_EQ(sound.Get(SoundControl::Music), 100);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0],
              "settings: unusable values for sorrel.volume.speech, sorrel.volume.voices, "
              "sorrel.volume.music; their defaults are used");
}

TEST(SoundSettingsTest, OutOfRangeAndEmptyValuesAreRefusedAndNothingIsLoggedForGoodOnes) {
    // 0 and 8 lie just outside the rates 1 to 7; the last value overflows a 32-bit int. Each
    // yields the default 4 and a warning of its own, as each has its own store.
    for (const char* bad : {"0", "8", "", " 5", "5.0", "99999999999"}) {
        MapSettings store;
        store.values = {{"sorrel.speech.rate", bad}};
        RecordingLog log;
        EXPECT_EQ(SoundSettings::Load(store, log).Get(SoundControl::Rate), 4) << bad;
        EXPECT_EQ(log.warnings.size(), 1u) << bad;
    }
    MapSettings good;
    good.values = {{"sorrel.speech.rate", "1"}, {"sorrel.volume.music", "0"}};
    RecordingLog quiet;
    const SoundSettings sound = SoundSettings::Load(good, quiet);
    EXPECT_EQ(sound.Said(SoundControl::Rate), "语速1");
    EXPECT_EQ(sound.Said(SoundControl::Music), "音乐音量0");
    EXPECT_TRUE(quiet.warnings.empty());
}

TEST(SoundSettingsTest, StepsStopAtTheEndsOfEachRange) {
    // Starts from the defaults, rate 4 and volume 100, so one step up gives 5 but the music cannot
    // rise.
    SoundSettings sound;
    EXPECT_TRUE(sound.Step(SoundControl::Rate, 1));
    EXPECT_EQ(sound.Said(SoundControl::Rate), "语速5");
    EXPECT_FALSE(sound.Step(SoundControl::Music, 1));
    EXPECT_TRUE(sound.Step(SoundControl::Music, -1));
    EXPECT_EQ(sound.Get(SoundControl::Music), 90);
    // From 90, nine steps of ten reach exactly 0; a step past the end returns false.
    for (int i = 0; i < 9; ++i) {
        sound.Step(SoundControl::Music, -1);
    }
    EXPECT_EQ(sound.Get(SoundControl::Music), 0);
    EXPECT_FALSE(sound.Step(SoundControl::Music, -1));
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
