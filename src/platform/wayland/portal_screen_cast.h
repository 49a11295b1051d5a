#pragma once

#include "platform/wayland/portal_request.h"
#include "platform/wayland/screen_cast_portal.h"

#include <QString>

#include <memory>

namespace pictavo {
class UserDefaults;
}

namespace pictavo::wayland {

// The screen cast through the desktop portal: CreateSession, SelectSources, Start and OpenPipeWireRemote, one
// after the other on the portal thread. The grant is kept (persist_mode 2) and its restore token stored in
// the user defaults, renewed on every start, so a desktop that keeps grants asks only once.
class PortalScreenCast : public ScreenCastPortal {
 public:
  static inline const QString restoreTokenKey = QStringLiteral("Orbeni.ScreenCastRestoreToken");

  PortalScreenCast(PortalBus& bus, UserDefaults& defaults,
                   std::chrono::milliseconds bound = PortalRequest::kDefaultBound);
  ~PortalScreenCast() override;

  void start(const Request& request, Started started) override;
  void close() override;
  void setOnClosed(std::function<void()> onClosed) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pictavo::wayland
