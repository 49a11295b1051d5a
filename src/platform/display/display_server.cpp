#include "platform/display/display_server.h"

#include <algorithm>

namespace pictavo::display {

std::optional<TopLevelWindow> DisplayServer::window(std::uint32_t id) {
  const auto all = windows(false);
  if (!all) return std::nullopt;
  const auto found = std::ranges::find_if(*all, [id](const TopLevelWindow& w) { return w.id == id || w.frame == id; });
  if (found == all->end()) return std::nullopt;
  return *found;
}

}  // namespace pictavo::display
