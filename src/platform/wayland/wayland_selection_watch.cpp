#include "platform/wayland/wayland_selection_watch.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace pictavo::wayland {
namespace {

// The few messages of wlr-data-control-unstable-v1 (version 1) this watch sends or receives.
extern const wl_interface dataControlOffer;
extern const wl_interface dataControlDevice;
const wl_interface dataControlSource = {"zwlr_data_control_source_v1", 1, 0, nullptr, 0, nullptr};
const wl_interface* managerTypes[] = {&dataControlSource, &dataControlDevice, &wl_seat_interface};
const wl_message managerRequests[] = {
    {"create_data_source", "n", managerTypes},
    {"get_data_device", "no", managerTypes + 1},
    {"destroy", "", nullptr},
};
const wl_interface dataControlManager = {"zwlr_data_control_manager_v1", 1, 3, managerRequests, 0, nullptr};
const wl_interface* deviceTypes[] = {&dataControlSource, &dataControlOffer, &dataControlOffer};
const wl_message deviceRequests[] = {{"set_selection", "?o", deviceTypes}, {"destroy", "", nullptr}};
const wl_message deviceEvents[] = {
    {"data_offer", "n", deviceTypes + 1}, {"selection", "?o", deviceTypes + 2}, {"finished", "", nullptr}};
const wl_interface dataControlDevice = {"zwlr_data_control_device_v1", 1, 2, deviceRequests, 3, deviceEvents};
const wl_interface* noTypes[] = {nullptr, nullptr};
const wl_message offerRequests[] = {{"receive", "sh", noTypes}, {"destroy", "", nullptr}};
const wl_message offerEvents[] = {{"offer", "s", noTypes}};
const wl_interface dataControlOffer = {"zwlr_data_control_offer_v1", 1, 2, offerRequests, 1, offerEvents};

constexpr std::uint32_t destroyOffer = 1;
constexpr std::uint32_t destroyDevice = 1;
constexpr std::uint32_t destroyManager = 2;
constexpr std::uint32_t getDataDevice = 1;

void offerType(void*, wl_proxy*, const char*) {}
struct OfferListener {
  void (*offer)(void*, wl_proxy*, const char*);
};
const OfferListener offerListener = {offerType};

void destroy(wl_proxy* proxy, std::uint32_t opcode) {
  if (!proxy) return;
  wl_proxy_marshal(proxy, opcode);
  wl_proxy_destroy(proxy);
}

}  // namespace

struct WaylandSelectionWatch::State {
  wl_display* display = nullptr;
  wl_proxy* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* device = nullptr;
  wl_proxy* selection = nullptr;
  int stop = -1;
  std::function<void()> changed;
  std::thread thread;

  ~State() {
    destroy(selection, destroyOffer);
    destroy(device, destroyDevice);
    destroy(manager, destroyManager);
    if (seat) wl_proxy_destroy(seat);
    if (display) wl_display_disconnect(display);
    if (stop >= 0) close(stop);
  }
};

namespace {

using State = WaylandSelectionWatch::State;

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* state = static_cast<State*>(data);
  if (!state->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
    state->seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (!state->manager && std::strcmp(interface, dataControlManager.name) == 0)
    state->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &dataControlManager, 1));
}
void globalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemoved};

// Every offer gets a listener (an event without one aborts the client); the one not selected goes at once.
void dataOffer(void*, wl_proxy*, wl_proxy* offer) {
  wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&offerListener)), nullptr);
}
void selection(void* data, wl_proxy*, wl_proxy* offer) {
  auto* state = static_cast<State*>(data);
  if (state->selection != offer) destroy(state->selection, destroyOffer);
  state->selection = offer;
  state->changed();
}
void finished(void* data, wl_proxy*) {
  auto* state = static_cast<State*>(data);
  destroy(state->selection, destroyOffer);
  state->selection = nullptr;
  destroy(state->device, destroyDevice);
  state->device = nullptr;
}
struct DeviceListener {
  void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
  void (*selection)(void*, wl_proxy*, wl_proxy*);
  void (*finished)(void*, wl_proxy*);
};
const DeviceListener deviceListener = {dataOffer, selection, finished};

void watch(State* state) {
  const int fd = wl_display_get_fd(state->display);
  while (state->device) {
    while (wl_display_prepare_read(state->display) != 0) {
      if (wl_display_dispatch_pending(state->display) < 0) return;
    }
    wl_display_flush(state->display);
    pollfd fds[] = {{fd, POLLIN, 0}, {state->stop, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) || !(fds[0].revents & POLLIN)) {
      wl_display_cancel_read(state->display);
      return;
    }
    if (wl_display_read_events(state->display) < 0 || wl_display_dispatch_pending(state->display) < 0) return;
  }
}

}  // namespace

std::unique_ptr<WaylandSelectionWatch> WaylandSelectionWatch::start(std::function<void()> changed) {
  auto state = std::make_unique<State>();
  state->changed = std::move(changed);
  state->display = wl_display_connect(nullptr);
  if (!state->display) return nullptr;
  wl_registry* registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(registry, &registryListener, state.get());
  const bool answered = wl_display_roundtrip(state->display) >= 0;
  wl_registry_destroy(registry);
  if (!answered || !state->seat || !state->manager) return nullptr;
  state->device = wl_proxy_marshal_constructor(state->manager, getDataDevice, &dataControlDevice, nullptr, state->seat);
  if (!state->device) return nullptr;
  wl_proxy_add_listener(state->device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&deviceListener)),
                        state.get());
  state->stop = eventfd(0, EFD_CLOEXEC);
  if (state->stop < 0) return nullptr;
  State* watched = state.get();
  state->thread = std::thread([watched] { watch(watched); });
  return std::unique_ptr<WaylandSelectionWatch>(new WaylandSelectionWatch(std::move(state)));
}

WaylandSelectionWatch::WaylandSelectionWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

WaylandSelectionWatch::~WaylandSelectionWatch() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t woken = write(state_->stop, &one, sizeof one);
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace pictavo::wayland
