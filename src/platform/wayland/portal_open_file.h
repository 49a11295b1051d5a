#pragma once

#include "platform/wayland/portal_request.h"

#include <filesystem>
#include <functional>

namespace pictavo::wayland {

// Opening a file in a program the user picks: the desktop portal's OpenURI with its chooser ("ask").
namespace PortalOpenFile {

// The chooser may stay open a long while before the user picks.
inline constexpr std::chrono::minutes kChoiceBound{10};

// `done` runs once, on the portal thread: success once a program was picked, cancelled when the user closed the
// chooser, unavailable or failed when no portal could ask (a desktop without one, or a file that cannot be read).
void ask(PortalBus& bus, const std::filesystem::path& file, std::function<void(PortalAnswer::Outcome)> done);

}  // namespace PortalOpenFile
}  // namespace pictavo::wayland
