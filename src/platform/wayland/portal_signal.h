#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace pictavo::wayland {

// Hands one subscribed D-Bus signal to a function; QtDBus delivers signals only to slots.
class PortalSignal : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QDBusMessage&)>;
  PortalSignal(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

 public Q_SLOTS:
  void deliver(const QDBusMessage& message) {
    if (handler_) handler_(message);
  }

 private:
  Handler handler_;
};

}  // namespace pictavo::wayland
