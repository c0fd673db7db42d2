#include "platform/headless/HeadlessPlatform.h"

namespace SorrelDesktop::Platform::Headless {

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options, std::ostream& out,
                                   std::ostream& log)
    : Log(log),
      Clock(options.clock),
      Screen(options.width, options.height),
      Application(options.touch),
      Settings(options.settingsFile, Log),
      Audio(Clock),
      Fonts(Tasks, options.fontResources),
      Assets(Audio, Tasks),
      Host(out, options.host),
      Engine{Clock,    Screen, Application,           Settings, Fonts,
             Audio,    Assets, options.dataDirectory, Tasks,    Host,
             Keyboard, Log,    options.tableSeed},
      Scene(Engine),
      Loop(Scene, Clock, Tasks) {}

}  // namespace SorrelDesktop::Platform::Headless
