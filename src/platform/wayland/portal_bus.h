#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace pictavo::wayland {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// The desktop portal as this process reaches it: one D-Bus connection and a private thread whose event loop
// carries every portal request, signal and time-out. Any thread may ask; no answer waits for the interface
// thread, and the capture queue may block on an answer because the answer never needs the queue.
class PortalBus {
 public:
  explicit PortalBus(QDBusConnection connection);
  ~PortalBus();
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  // The user's session bus, for the life of the process.
  static PortalBus& session();

  QDBusConnection connection() const;
  // Runs `work` on the portal thread, later.
  void post(std::function<void()> work);
  bool onPortalThread() const;
  // Lives on the portal thread: the parent of whatever a request keeps there.
  QObject* context() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pictavo::wayland
