#pragma once

#include "capture/engine/shareable_content.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pictavo {

// Which windows a capture of one display shows, in the shapes the capture rules build: the display without
// some windows; without some applications except some of their windows; with only some applications except
// some of their windows; or one window alone.
struct ContentFilter {
  enum class Kind { excludingWindows, excludingApplications, includingApplications, window };

  Kind kind = Kind::excludingWindows;
  std::uint32_t displayID = 0;
  std::vector<std::int32_t> applications;
  // Excluded windows (excludingWindows) or excepted ones (the two application kinds); content order.
  std::vector<std::uint32_t> windows;
  std::uint32_t windowID = 0;  // kind window

  static ContentFilter excluding(std::uint32_t displayID, std::vector<std::uint32_t> windows);
  static ContentFilter excludingApplications(std::uint32_t displayID, std::vector<std::int32_t> applications,
                                             std::vector<std::uint32_t> exceptingWindows);
  static ContentFilter includingApplications(std::uint32_t displayID, std::vector<std::int32_t> applications,
                                             std::vector<std::uint32_t> exceptingWindows);
  static ContentFilter desktopIndependentWindow(std::uint32_t windowID);

  // The windows among `windows` that this display filter keeps out of the picture. Applied to the windows on
  // screen at grab time, so a window opened after the content was read follows its application's rule.
  std::vector<std::uint32_t> leftOut(std::span<const ShareableContent::Window> windows) const;

  bool operator==(const ContentFilter&) const = default;
};

}  // namespace pictavo
