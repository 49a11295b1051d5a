#pragma once

#include "platform/status_notifier/status_notifier_item.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <memory>

namespace pictavo::testing {

// A panel's watcher for tests: answers on a thread and a connection of its own, so the application's blocking
// questions to it get their answer while the interface thread waits, and it can leave and come back as a
// restarting panel does.
class FakeStatusNotifierWatcher {
 public:
  explicit FakeStatusNotifierWatcher(const QString& address, bool hostRegistered = true)
      : connection_(QDBusConnection::connectToBus(address, QStringLiteral("fake-status-notifier-watcher"))),
        object_(std::make_unique<Object>(this)) {
    hostRegistered_ = hostRegistered;
    thread_.start();
    object_->moveToThread(&thread_);
    connection_.registerVirtualObject(QString::fromLatin1(StatusNotifierItem::watcherPath), object_.get());
  }
  ~FakeStatusNotifierWatcher() {
    connection_.unregisterObject(QString::fromLatin1(StatusNotifierItem::watcherPath));
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(connection_.name());
  }

  bool takeName() { return connection_.registerService(QString::fromLatin1(StatusNotifierItem::watcherService)); }
  // The panel goes away: it forgets its items.
  void leave() {
    connection_.unregisterService(QString::fromLatin1(StatusNotifierItem::watcherService));
    QMutexLocker lock(&mutex_);
    items_.clear();
  }

  // A busy panel: whether a panel is there is answered only once `release` is called.
  void holdAnswers() {
    QMutexLocker lock(&mutex_);
    holding_ = true;
  }
  void release() {
    QList<QDBusMessage> held;
    {
      QMutexLocker lock(&mutex_);
      holding_ = false;
      held.swap(held_);
    }
    for (const QDBusMessage& message : held) connection_.send(hostReply(message));
  }

  // The names items registered with, each with the sender's unique name.
  QStringList items() const {
    QMutexLocker lock(&mutex_);
    return items_;
  }
  QDBusConnection connection() const { return connection_; }

 private:
  class Object : public QDBusVirtualObject {
   public:
    explicit Object(FakeStatusNotifierWatcher* owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
      if (message.member() == QLatin1String("RegisterStatusNotifierItem") && !message.arguments().isEmpty()) {
        {
          QMutexLocker lock(&owner_->mutex_);
          owner_->items_ << message.arguments().first().toString();
        }
        return connection.send(message.createReply());
      }
      if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
          message.member() == QLatin1String("Get") && message.arguments().size() == 2) {
        const QString name = message.arguments().at(1).toString();
        if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
          QMutexLocker lock(&owner_->mutex_);
          if (owner_->holding_) {
            message.setDelayedReply(true);
            owner_->held_ << message;
            return true;
          }
          return connection.send(owner_->hostReply(message));
        }
        if (name == QLatin1String("ProtocolVersion"))
          return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(0))));
      }
      return false;
    }

   private:
    FakeStatusNotifierWatcher* owner_;
  };

  QDBusMessage hostReply(const QDBusMessage& message) const {
    return message.createReply(QVariant::fromValue(QDBusVariant(hostRegistered_)));
  }

  QDBusConnection connection_;
  QThread thread_;
  std::unique_ptr<Object> object_;
  bool hostRegistered_ = true;
  mutable QMutex mutex_;
  QStringList items_;
  bool holding_ = false;
  QList<QDBusMessage> held_;
};

}  // namespace pictavo::testing
