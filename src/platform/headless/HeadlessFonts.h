#pragma once

#include <set>
#include <string>

#include "platform/Fonts.h"
#include "platform/Tasks.h"

namespace SorrelDesktop::Platform::Headless {

// Fonts where nothing is drawn: a font names what it stands for. Resource
// loads finish on the task queue, so they complete by a later frame.
class HeadlessFonts : public Fonts {
  public:
    HeadlessFonts(TaskQueue& taskQueue, std::set<std::string> resourceNames)
        : tasks(taskQueue), resources(std::move(resourceNames)) {}

    Task<std::shared_ptr<Font>> LoadResource(const std::string& name) override;
    // The first family named stands for the one the system would find.
    std::shared_ptr<Font> CreateDynamic(const std::vector<std::string>& families,
                                        int size) override;

  private:
    TaskQueue& tasks;
    std::set<std::string> resources;
};

}  // namespace SorrelDesktop::Platform::Headless
