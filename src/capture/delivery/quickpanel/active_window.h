#pragma once

#include <cstdint>
#include <optional>

namespace pictavo {

// The desktop's active window (_NET_ACTIVE_WINDOW), so that a preview can hand activation back when it
// ends. The window manager's focus-stealing prevention may refuse. Nothing outside X11.
namespace ActiveWindow {

// The active window unless it is one of ours.
std::optional<std::uint32_t> current();
void activate(std::uint32_t window);

}  // namespace ActiveWindow
}  // namespace pictavo
