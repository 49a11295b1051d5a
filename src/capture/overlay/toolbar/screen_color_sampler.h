#pragma once

#include <QColor>

#include <functional>
#include <optional>

namespace pictavo {

// A replaceable routine that lets the user pick a colour from the screen and calls back on the main thread
// with it in sRGB, or with none when the user cancels. The desktop has no system sampler: the capture
// overlay installs one that picks from its frozen picture; without a routine nothing happens.
namespace ScreenColorSampler {
using Completion = std::function<void(std::optional<QColor>)>;
using Routine = std::function<void(Completion)>;

void install(Routine routine);
bool isInstalled();
void sample(Completion completion);
}  // namespace ScreenColorSampler

}  // namespace pictavo
