#include "capture/engine/content_filter.h"

#include <algorithm>

namespace pictavo {

ContentFilter ContentFilter::excluding(std::uint32_t displayID, std::vector<std::uint32_t> windows) {
  return {Kind::excludingWindows, displayID, {}, std::move(windows), 0};
}

ContentFilter ContentFilter::excludingApplications(std::uint32_t displayID, std::vector<std::int32_t> applications,
                                                   std::vector<std::uint32_t> exceptingWindows) {
  return {Kind::excludingApplications, displayID, std::move(applications), std::move(exceptingWindows), 0};
}

ContentFilter ContentFilter::includingApplications(std::uint32_t displayID, std::vector<std::int32_t> applications,
                                                   std::vector<std::uint32_t> exceptingWindows) {
  return {Kind::includingApplications, displayID, std::move(applications), std::move(exceptingWindows), 0};
}

ContentFilter ContentFilter::desktopIndependentWindow(std::uint32_t windowID) {
  return {Kind::window, 0, {}, {}, windowID};
}

std::vector<std::uint32_t> ContentFilter::leftOut(std::span<const ShareableContent::Window> list) const {
  const auto listed = [this](std::uint32_t id) { return std::ranges::find(windows, id) != windows.end(); };
  const auto ownedByListed = [this](const ShareableContent::Window& w) {
    return w.ownerPID && std::ranges::find(applications, *w.ownerPID) != applications.end();
  };
  std::vector<std::uint32_t> result;
  for (const ShareableContent::Window& w : list) {
    bool out = false;
    switch (kind) {
      case Kind::excludingWindows: out = listed(w.windowID); break;
      case Kind::excludingApplications: out = ownedByListed(w) && !listed(w.windowID); break;
      case Kind::includingApplications: out = !ownedByListed(w) || listed(w.windowID); break;
      case Kind::window: out = w.windowID != windowID; break;
    }
    if (out) result.push_back(w.windowID);
  }
  return result;
}

}  // namespace pictavo
