#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "platform/headless/HeadlessPlatform.h"
#include "support/TemporaryDirectory.h"
#include "tablekit/TableFont.h"

namespace SorrelDesktop::Testing {

// The headless platform with its output and log captured, on the manual clock.
class HeadlessFixture : public ::testing::Test {
  protected:
    Platform::Headless::HeadlessOptions Options() const {
        Platform::Headless::HeadlessOptions options;
        options.dataDirectory = directory.Path() / "data";
        options.settingsFile = directory.Path() / "settings.conf";
        options.host.queries = {{"getAudioBundlePath", "/nowhere/audio.zip"},
                                {"getXiangqiAudioDirectory", "/nowhere/xiangqi"}};
        options.fontResources = {kTableFont};
        return options;
    }

    Platform::Headless::HeadlessPlatform& Make(const Platform::Headless::HeadlessOptions& options) {
        owned = std::make_unique<Platform::Headless::HeadlessPlatform>(options, out, log);
        return *owned;
    }
    Platform::Headless::HeadlessPlatform& Make() { return Make(Options()); }

    // The scene goes before the test's locals, which its destruction hooks may use.
    void TearDown() override { owned.reset(); }

    // Output lines written since the last call.
    std::string TakeOut() {
        const std::string all = out.str();
        std::string fresh = all.substr(read);
        read = all.size();
        return fresh;
    }
    std::string LogText() const { return log.str(); }

    TemporaryDirectory directory;
    std::ostringstream out;
    std::ostringstream log;
    std::unique_ptr<Platform::Headless::HeadlessPlatform> owned;

  private:
    std::size_t read = 0;
};

}  // namespace SorrelDesktop::Testing
