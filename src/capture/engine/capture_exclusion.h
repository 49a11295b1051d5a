#pragma once

#include "capture/engine/content_filter.h"
#include "capture/engine/shareable_content.h"

#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace pictavo {

// Which of the application's own windows stay out of a display picture: all of them except the pins.
namespace CaptureExclusion {

struct OwnWindow {
  std::uint32_t number = 0;
  QRectF frame;  // model points
  bool showing = false;
  bool isStatusItem = false;
  bool operator==(const OwnWindow&) const = default;
};

struct Plan {
  bool excludesApplication = false;
  std::vector<std::uint32_t> windows;
  bool operator==(const Plan&) const = default;
};

struct IconPlan {
  std::vector<std::uint32_t> windows;
  std::optional<std::vector<std::uint32_t>> keptWindows;
  bool operator==(const IconPlan&) const = default;
};

using Pins = std::set<std::uint32_t>;

// The pins' window numbers come from the pin manager, which registers here; none until it does.
void setPinProvider(std::function<Pins()> provider);
Pins pinWindowNumbers();

// The application's windows, in window order; main thread.
std::vector<OwnWindow> ownWindows();
// Own windows over `rect` (model points) that are shown, not the status item's and not pins.
std::vector<std::uint32_t> ownWindowsOnScreen(std::span<const OwnWindow> windows, const Pins& pins, const QRectF& rect);

// `windows` pairs a window number with its owner's process (0: none).
Plan plan(std::int32_t ownPID, const std::set<std::int32_t>& applications,
          std::span<const std::pair<std::uint32_t, std::int32_t>> windows, const Pins& pins);
IconPlan iconPlan(const Plan& plan, std::span<const std::uint32_t> iconWindows,
                  std::span<const std::uint32_t> ownerWindows);

// The filter of a display capture.
ContentFilter filter(const ShareableContent::Display& display, const ShareableContent& content, const Pins& pins,
                     bool hidesDesktopIcons, std::int32_t ownPID);

}  // namespace CaptureExclusion
}  // namespace pictavo
