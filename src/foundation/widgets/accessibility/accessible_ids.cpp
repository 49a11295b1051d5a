#include "foundation/widgets/accessibility/accessible_ids.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

namespace pictavo {
namespace {

const QString elementsPath = QStringLiteral("/org/a11y/atspi/accessible");

// Stands at the bridge's place on the accessibility bus: answers AccessibleId and hands the bridge the rest.
class IdentifierAdaptor final : public QDBusVirtualObject {
 public:
  explicit IdentifierAdaptor(QDBusVirtualObject* bridge) : QDBusVirtualObject(qApp), bridge_(bridge) {}

  QString introspect(const QString& path) const override { return bridge_ ? bridge_->introspect(path) : QString(); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        message.member() == QLatin1String("Get") && message.arguments().size() == 2 &&
        message.arguments()[0].toString() == QLatin1String("org.a11y.atspi.Accessible") &&
        message.arguments()[1].toString() == QLatin1String("AccessibleId")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(identifier(message.path())))));
      return true;
    }
    return bridge_ && bridge_->handleMessage(message, connection);
  }

 private:
  // The bridge names an element by its interface's unique id after the elements' path.
  static QString identifier(const QString& path) {
    bool number = false;
    const QAccessible::Id id = path.mid(elementsPath.size() + 1).toUInt(&number);
    QAccessibleInterface* element = number ? QAccessible::accessibleInterface(id) : nullptr;
    return element && element->object() ? element->object()->objectName() : QString();
  }

  QPointer<QDBusVirtualObject> bridge_;
};

// The bridge's connection and its elements appear once accessibility is switched on, just after the observers
// hear of it: taken over on the next turn.
void takeOver() {
  QDBusConnection bus(QStringLiteral("a11y"));
  if (!bus.isConnected()) return;
  auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(elementsPath));
  if (!bridge || dynamic_cast<IdentifierAdaptor*>(bridge)) return;
  auto* adaptor = new IdentifierAdaptor(bridge);
  bus.unregisterObject(elementsPath);
  if (!bus.registerVirtualObject(elementsPath, adaptor, QDBusConnection::SubPath)) {
    // Given back as it was.
    bus.registerVirtualObject(elementsPath, bridge, QDBusConnection::SubPath);
    delete adaptor;
  }
}

struct Observer final : QAccessible::ActivationObserver {
  void accessibilityActiveChanged(bool active) override {
    if (active) QTimer::singleShot(0, qApp, takeOver);
  }
};

}  // namespace

void serveAccessibleIds() {
  static Observer observer;
  static const bool installed = (QAccessible::installActivationObserver(&observer), true);
  (void)installed;
  if (QAccessible::isActive()) observer.accessibilityActiveChanged(true);
}

}  // namespace pictavo
