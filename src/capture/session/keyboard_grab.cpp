#include "capture/session/keyboard_grab.h"

#include "foundation/widgets/timing/main_timers.h"
#include "platform/log/log.h"
#include "platform/x11/qt_connection.h"

#include <QString>

#include <xcb/xcb.h>

#include <utility>

namespace pictavo {
namespace {

std::int64_t steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

KeyboardGrab::Backend KeyboardGrab::x11Backend() {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return {};
  return {
      [c](std::uint32_t window) {
        const auto cookie = xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(c, cookie, nullptr);
        const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        free(reply);
        return held;
      },
      // XCB is thread-safe: the watchdog may call this while the main thread hangs.
      [c] {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        // A round trip: once this returns, the server has let go.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      },
  };
}

KeyboardGrab::KeyboardGrab(Backend backend, std::chrono::milliseconds stall)
    : backend_(std::move(backend)), stall_(stall) {
  if (backend_.ungrab) watchdog_ = std::thread([this] { watch(); });
}

KeyboardGrab::~KeyboardGrab() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
}

KeyboardGrab& KeyboardGrab::shared() {
  static auto* grab = new KeyboardGrab();
  return *grab;
}

void KeyboardGrab::acquire(std::uint32_t window, std::function<void()> refused) {
  if (!backend_.grab) return;
  if (held_ && window_ == window) return;
  generation_ = std::make_shared<int>(0);
  window_ = window;
  refused_ = std::move(refused);
  attempts_ = 0;
  attempt();
}

bool KeyboardGrab::isRetrying() const { return !held_ && attempts_ > 0 && attempts_ < retryLimit && window_ != 0; }

void KeyboardGrab::attempt() {
  ++attempts_;
  if (backend_.grab(window_)) {
    lastBeat_ = steadyMillis();
    held_ = true;
    scheduleBeat();
    return;
  }
  if (attempts_ >= retryLimit) {
    Log(QStringLiteral("Session")).error(QStringLiteral("keyboard grab refused %1 times").arg(attempts_));
    window_ = 0;
    if (const std::function<void()> refused = std::exchange(refused_, {})) refused();
    return;
  }
  std::weak_ptr<int> alive = generation_;
  MainTimers::shared().schedule(retryInterval, [this, alive] {
    if (alive.lock()) attempt();
  });
}

void KeyboardGrab::scheduleBeat() {
  std::weak_ptr<int> alive = generation_;
  MainTimers::shared().schedule(stall_ / 4, [this, alive] {
    if (!alive.lock() || window_ == 0) return;
    if (!held_) {
      // The watchdog let go while this thread hung; the session is still open and its keys must reach it.
      Log(QStringLiteral("Session")).info(QStringLiteral("main thread back: keyboard taken again"));
      attempts_ = 0;
      return attempt();
    }
    beat();
    scheduleBeat();
  });
}

void KeyboardGrab::beat() { lastBeat_ = steadyMillis(); }

void KeyboardGrab::release() {
  generation_ = std::make_shared<int>(0);
  window_ = 0;
  refused_ = {};
  attempts_ = 0;
  if (held_.exchange(false) && backend_.ungrab) backend_.ungrab();
}

void KeyboardGrab::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, stall_ / 4);
    if (stopping_) break;
    if (held_ && steadyMillis() - lastBeat_ > stall_.count() && held_.exchange(false)) {
      backend_.ungrab();
      Log(QStringLiteral("Session")).error(QStringLiteral("main thread stalled: keyboard released"));
    }
  }
}

}  // namespace pictavo
