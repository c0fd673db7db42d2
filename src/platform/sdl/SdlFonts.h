#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Tasks.h"

namespace SorrelDesktop::Platform::Sdl {

// Fonts found through fontconfig: every built-in resource is the installed
// face for Chinese text (FontLibrary::Chinese); resource loads run on the
// task queue.
class SdlFonts : public Fonts {
  public:
    explicit SdlFonts(TaskQueue& taskQueue) : tasks(taskQueue) {}

    Task<std::shared_ptr<Font>> LoadResource(const std::string& name) override;
    // The first family installed wins; "sans-serif" and the other generic
    // names are always there.
    std::shared_ptr<Font> CreateDynamic(const std::vector<std::string>& families,
                                        int size) override;

  private:
    TaskQueue& tasks;
};

}  // namespace SorrelDesktop::Platform::Sdl
