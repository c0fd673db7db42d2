#pragma once

#include <optional>

#include "desktop/stdio/RelayServices.h"
#include "platform/headless/HeadlessPlatform.h"

namespace SorrelDesktop::Desktop {

// The stdio front end: the relay between standard input and output and the
// table that runs. On the manual clock each input line is taken at once; on
// the real clock frames keep their pace while the input is quiet, lines are
// read by a thread of their own, and the process ends when Run returns, as
// that thread may still wait for input.
class StdioFrontEnd {
  public:
    // Runs until @quit or the end of the input; the table is destroyed
    // before it returns. `services`: the relay's own answers, if any.
    static void Run(const Platform::Headless::HeadlessOptions& options,
                    std::optional<RelayServiceOptions> services);
};

}  // namespace SorrelDesktop::Desktop
