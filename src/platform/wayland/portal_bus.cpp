#include "platform/wayland/portal_bus.h"

#include <QObject>
#include <QThread>

namespace pictavo::wayland {

struct PortalBus::State {
  explicit State(QDBusConnection bus) : connection(std::move(bus)) {}
  QDBusConnection connection;
  QThread thread;
  QObject* context = nullptr;
};

PortalBus::PortalBus(QDBusConnection connection) : state_(std::make_unique<State>(std::move(connection))) {
  state_->thread.setObjectName(QStringLiteral("portal"));
  state_->context = new QObject;
  state_->context->moveToThread(&state_->thread);
  // Whatever requests still keep on the thread goes with it.
  QObject::connect(&state_->thread, &QThread::finished, state_->context, &QObject::deleteLater);
  state_->thread.start();
}

PortalBus::~PortalBus() {
  state_->thread.quit();
  state_->thread.wait();
}

PortalBus& PortalBus::session() {
  // A connection of its own: Qt holds back signals on its shared session connection until the interface
  // thread's event loop has run once, and a portal answer must not wait for that thread.
  static PortalBus* bus = new PortalBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("pictavo-portal")));
  return *bus;
}

QDBusConnection PortalBus::connection() const { return state_->connection; }

void PortalBus::post(std::function<void()> work) {
  QMetaObject::invokeMethod(state_->context, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

bool PortalBus::onPortalThread() const { return QThread::currentThread() == &state_->thread; }

QObject* PortalBus::context() const { return state_->context; }

}  // namespace pictavo::wayland
