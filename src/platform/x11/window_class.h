#pragma once

#include <cstdint>
#include <string_view>

namespace pictavo::x11 {

// Gives one of the application's own X windows the instance name `instance` in its WM_CLASS, its class kept. A
// window manager reads WM_CLASS as the window maps, where a property set at the window's creation can come before
// it watches the window's changes. False outside X (or XWayland) or without a class to keep.
bool setClassInstance(std::uint32_t window, std::string_view instance);

}  // namespace pictavo::x11
