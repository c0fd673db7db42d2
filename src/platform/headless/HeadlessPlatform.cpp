/*
 * Wires the headless services together and puts a scene and a frame loop on top. Services mostly
 * holds references to the parts built beside it, so they must live as long as anything that uses
 * it.
 */
#include "platform/headless/HeadlessPlatform.h"

namespace SorrelDesktop::Platform::Headless {

// Members are initialised in the order their class declares them, not in the order listed here.
// Services.Gui is not set and so starts as null.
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
      Services{.Clock = Clock,
               .Screen = Screen,
               .Application = Application,
               .Settings = Settings,
               .Fonts = Fonts,
               .Audio = Audio,
               .Assets = Assets,
               .DataDirectory = options.dataDirectory,
               .Tasks = Tasks,
               .Host = Host,
               .Keyboard = Keyboard,
               .Log = Log,
               .TableSeed = options.tableSeed},
      Scene(Services),
      Loop(Scene, Clock, Tasks) {}

}  // namespace SorrelDesktop::Platform::Headless
