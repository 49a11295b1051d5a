#pragma once

#include "platform/wayland/portal_bus.h"

#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace pictavo::wayland {

// How a portal request ended.
struct PortalAnswer {
  enum class Outcome {
    success,      // response 0
    cancelled,    // response 1: the user (or the desktop for them) said no
    failed,       // response 2, an error reply or an answer that makes no sense
    timedOut,     // no response within the bound; the request was closed
    unavailable,  // no portal on the bus, or not this interface
  };
  Outcome outcome = Outcome::failed;
  QVariantMap results;
  QString error;  // the D-Bus error or what was wrong, for the log
};

// A portal method that answers through a Request object. The request's path is known before the call (the
// connection's unique name and a fresh handle_token), so its Response is subscribed before the call leaves:
// a portal that answers before the call returns is still heard. An answer that never comes ends the request
// after the bound, closes it on the portal's side and frees what it kept.
namespace PortalRequest {

inline constexpr std::chrono::milliseconds kDefaultBound{30'000};

// A token fit for an object path: letters, digits and underscores, never the same twice in a process.
QString newToken();
// The path where the portal publishes the request `token` of the connection named `uniqueName` (":1.42").
QString requestPath(const QString& uniqueName, const QString& token);
// `call`'s last argument is its options map; handle_token is added to it. `done` runs once, on the portal
// thread.
void send(PortalBus& bus, QDBusMessage call, std::chrono::milliseconds bound, std::function<void(PortalAnswer)> done);
// The same, waiting for the answer. Not on the portal thread (it answers `failed` there at once).
PortalAnswer sendAndWait(PortalBus& bus, QDBusMessage call, std::chrono::milliseconds bound = kDefaultBound);

// The answer a plain D-Bus error stands for.
PortalAnswer fromError(const QString& errorName, const QString& message);

}  // namespace PortalRequest
}  // namespace pictavo::wayland
