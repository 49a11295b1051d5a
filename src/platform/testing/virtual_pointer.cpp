#include "platform/testing/virtual_pointer.h"

#include <wayland-client.h>

#include <cstring>

namespace pictavo::testing {
namespace {

// The wlroots virtual-pointer protocol (version 1), written out: it has no events and a handful of requests.
extern const wl_interface virtualPointerInterface;

const wl_interface* createTypes[] = {&wl_seat_interface, &virtualPointerInterface};
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", nullptr},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};

const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},          {"motion_absolute", "uuuuu", noTypes}, {"button", "uuu", noTypes},
    {"axis", "uuf", noTypes},            {"frame", "", nullptr},                {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes},        {"axis_discrete", "uufi", noTypes},    {"destroy", "", nullptr},
};
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};

enum : std::uint32_t { kCreate = 0, kManagerDestroy = 1 };
enum : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kPointerDestroy = 8 };
constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct Found {
  wl_proxy* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* found = static_cast<Found*>(data);
  if (!found->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
    found->seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (!found->manager && std::strcmp(interface, managerInterface.name) == 0)
    found->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
}
void globalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemoved};

}  // namespace

std::unique_ptr<VirtualPointer> VirtualPointer::attach(int layoutWidth, int layoutHeight, std::string* error) {
  const auto fail = [error](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  std::unique_ptr<VirtualPointer> pointer(new VirtualPointer);
  pointer->width_ = layoutWidth;
  pointer->height_ = layoutHeight;
  pointer->display_ = wl_display_connect(nullptr);
  if (!pointer->display_) return fail("no Wayland display to attach a pointer to");
  Found found;
  wl_registry* registry = wl_display_get_registry(pointer->display_);
  pointer->registry_ = reinterpret_cast<wl_proxy*>(registry);
  wl_registry_add_listener(registry, &registryListener, &found);
  if (wl_display_roundtrip(pointer->display_) < 0) return fail("the Wayland display did not answer");
  pointer->seat_ = found.seat;
  pointer->manager_ = found.manager;
  if (!pointer->seat_ || !pointer->manager_) return fail("the desktop offers no virtual pointer");
  pointer->pointer_ = wl_proxy_marshal_constructor(pointer->manager_, kCreate, &virtualPointerInterface,
                                                   pointer->seat_, nullptr);
  if (!pointer->pointer_ || !pointer->sync()) return fail("the desktop attached no virtual pointer");
  return pointer;
}

VirtualPointer::~VirtualPointer() {
  if (!display_) return;
  if (pointer_) wl_proxy_marshal(pointer_, kPointerDestroy);
  if (pointer_) wl_proxy_destroy(pointer_);
  if (manager_) wl_proxy_marshal(manager_, kManagerDestroy);
  if (manager_) wl_proxy_destroy(manager_);
  if (seat_) wl_proxy_destroy(seat_);
  if (registry_) wl_proxy_destroy(registry_);
  wl_display_roundtrip(display_);
  wl_display_disconnect(display_);
}

bool VirtualPointer::sync() { return wl_display_roundtrip(display_) >= 0; }

bool VirtualPointer::moveTo(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  time_ += 10;
  wl_proxy_marshal(pointer_, kMotionAbsolute, time_, std::uint32_t(x), std::uint32_t(y), std::uint32_t(width_),
                   std::uint32_t(height_));
  wl_proxy_marshal(pointer_, kFrame);
  return sync();
}

bool VirtualPointer::button(bool down) {
  time_ += 10;
  wl_proxy_marshal(pointer_, kButton, time_, kLeftButton, std::uint32_t(down ? 1 : 0));
  wl_proxy_marshal(pointer_, kFrame);
  return sync();
}

bool VirtualPointer::press() { return button(true); }
bool VirtualPointer::release() { return button(false); }

bool VirtualPointer::drag(int fromX, int fromY, int toX, int toY, int steps) {
  if (!moveTo(fromX, fromY) || !press()) return false;
  for (int step = 1; step <= steps; ++step)
    if (!moveTo(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps)) return false;
  return release();
}

}  // namespace pictavo::testing
