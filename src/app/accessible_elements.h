#pragma once

// Another program's shown elements as a screen reader reads them: names and places on the screen, over the
// accessibility bus (AT-SPI 2) of the session bus in DBUS_SESSION_BUS_ADDRESS.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRect>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo::testsupport {

struct AccessibleElement {
  QString name;
  QString window;  // the name of the window that holds it
  QRect extents;   // root window pixels
  QString service, path;  // where it is read again
};

class AccessibilityBus {
 public:
  // A connection of its own, not the process's shared one, which would outlive a private session bus. Made from
  // the address the test set, not the session bus type: libdbus keeps the first session address it read, which
  // an earlier test of the same process may have read while there was none.
  AccessibilityBus() {
    const QString sessionName = QUuid::createUuid().toString();
    const QDBusMessage reply =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), sessionName)
            .call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    QDBusConnection::disconnectFromBus(sessionName);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    const QString address = reply.arguments().front().toString();
    connection_.emplace(QDBusConnection::connectToBus(address, QUuid::createUuid().toString()));
  }
  ~AccessibilityBus() {
    if (connection_) QDBusConnection::disconnectFromBus(connection_->name());
  }
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // The shown elements of the application called `application`, outermost first.
  std::vector<AccessibleElement> shownElements(const QString& application) {
    std::vector<AccessibleElement> found;
    if (!connection_ || !connection_->isConnected()) return found;
    for (const auto& [service, path] :
         children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")))
      if (name(service, path) == application) walk(service, path, 0, {}, found);
    return found;
  }

  // The first shown element of `application` on the screen that `wanted` accepts; the walk stops there, as a
  // whole walk of a busy application takes seconds.
  std::optional<AccessibleElement> find(const QString& application,
                                        const std::function<bool(const AccessibleElement&)>& wanted) {
    std::vector<AccessibleElement> found;
    if (!connection_ || !connection_->isConnected()) return std::nullopt;
    const auto onScreen = [&](const AccessibleElement& element) { return !element.extents.isEmpty() && wanted(element); };
    for (const auto& [service, path] :
         children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")))
      if (name(service, path) == application && walk(service, path, 0, {}, found, onScreen)) return found.back();
    return std::nullopt;
  }

  // Performs the element's action called `action`, as a screen reader does; false when it has none so called.
  bool perform(const AccessibleElement& element, const QString& action) {
    if (!connection_ || !connection_->isConnected()) return false;
    const QDBusMessage reply =
        call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    int index = -1;
    list.beginArray();
    for (int i = 0; !list.atEnd(); ++i) {
      QString name, description, keys;
      list.beginStructure();
      list >> name >> description >> keys;
      list.endStructure();
      if (name == action && index < 0) index = i;
    }
    list.endArray();
    if (index < 0) return false;
    const QDBusMessage done = call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"),
                                   QStringLiteral("DoAction"), {QVariant::fromValue(index)});
    return done.type() == QDBusMessage::ReplyMessage && !done.arguments().isEmpty() && done.arguments().front().toBool();
  }

  // The element read again, as a screen reader does when it hears that its name changed: one element, not a walk
  // of the application, which takes seconds on a busy machine. None once it is gone.
  std::optional<AccessibleElement> reread(const AccessibleElement& element) {
    if (!connection_ || !connection_->isConnected()) return std::nullopt;
    const std::optional<QString> read = readName(element.service, element.path);
    if (!read) return std::nullopt;
    return AccessibleElement{*read, element.window, extents(element.service, element.path), element.service,
                             element.path};
  }

  // Runs the element's action named `action`, as a screen reader does; false when it has no such action or the
  // application does not answer.
  bool doAction(const AccessibleElement& element, const QString& action) {
    if (!connection_ || !connection_->isConnected()) return false;
    const QDBusMessage listed =
        call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty()) return false;
    const QDBusArgument actions = listed.arguments().front().value<QDBusArgument>();
    int index = -1;
    actions.beginArray();
    for (int i = 0; !actions.atEnd(); ++i) {
      QString name, description, keys;
      actions.beginStructure();
      actions >> name >> description >> keys;
      actions.endStructure();
      if (name == action && index < 0) index = i;
    }
    actions.endArray();
    if (index < 0) return false;
    const QDBusMessage done = call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"),
                                   QStringLiteral("DoAction"), {QVariant::fromValue(index)});
    return done.type() == QDBusMessage::ReplyMessage && !done.arguments().isEmpty() && done.arguments().front().toBool();
  }

  // The element's role as a screen reader names it ("tool bar", "menu item"); empty when it cannot be asked.
  QString roleName(const AccessibleElement& element) {
    if (!connection_ || !connection_->isConnected()) return {};
    const QDBusMessage reply =
        call(element.service, element.path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().toString();
  }

  // Whether the element reads as checked (a chosen mode, tool or menu row).
  bool isChecked(const AccessibleElement& element) {
    constexpr unsigned checkedBit = 4;
    return connection_ && connection_->isConnected() && hasState(element.service, element.path, checkedBit);
  }

  // The element's own shown parts, one level down, in order.
  std::vector<AccessibleElement> children(const AccessibleElement& element) {
    std::vector<AccessibleElement> found;
    if (!connection_ || !connection_->isConnected()) return found;
    for (const auto& [bus, child] : children(element.service, element.path))
      if (showing(bus, child)) found.push_back({name(bus, child), element.window, extents(bus, child), bus, child});
    return found;
  }

  // The element's number (a progress indicator's percentage, a slider's value), as a screen reader reads it;
  // none without one. `which` is "CurrentValue", "MinimumValue" or "MaximumValue".
  std::optional<double> currentValue(const AccessibleElement& element,
                                     const QString& which = QStringLiteral("CurrentValue")) {
    const std::optional<QVariant> read = property(element, QStringLiteral("org.a11y.atspi.Value"), which);
    bool ok = false;
    const double value = read ? read->toDouble(&ok) : 0;
    return ok ? std::optional(value) : std::nullopt;
  }

  // What a screen reader reads after the name (a hint), and the identifier tools find it by; empty without one.
  QString description(const AccessibleElement& element) {
    return property(element, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Description"))
        .value_or(QVariant())
        .toString();
  }
  QString identifier(const AccessibleElement& element) {
    return property(element, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("AccessibleId"))
        .value_or(QVariant())
        .toString();
  }

 private:
  using Reference = std::pair<QString, QString>;  // bus name, object path

  QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                    const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return connection_->call(message, QDBus::Block, 3000);
  }

  std::optional<QVariant> property(const AccessibleElement& element, const QString& interface, const QString& name) {
    if (!connection_ || !connection_->isConnected()) return std::nullopt;
    const QDBusMessage reply = call(element.service, element.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().front().value<QDBusVariant>().variant();
  }

  std::vector<Reference> children(const QString& service, const QString& path) {
    std::vector<Reference> references;
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return references;
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      QString bus;
      QDBusObjectPath object;
      list.beginStructure();
      list >> bus >> object;
      list.endStructure();
      references.emplace_back(bus, object.path());
    }
    list.endArray();
    return references;
  }

  // None when the element cannot be asked (gone, or no answer in time).
  std::optional<QString> readName(const QString& service, const QString& path) {
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"),
                                    {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().front().value<QDBusVariant>().variant().toString();
  }

  QString name(const QString& service, const QString& path) {
    return readName(service, path).value_or(QString());
  }

  bool showing(const QString& service, const QString& path) {
    constexpr unsigned showingBit = 25;
    return hasState(service, path, showingBit);
  }

  // One bit of the element's state set, as AT-SPI numbers them.
  bool hasState(const QString& service, const QString& path, unsigned bit) {
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QDBusArgument states = reply.arguments().front().value<QDBusArgument>();
    std::vector<uint> words;
    states.beginArray();
    while (!states.atEnd()) {
      uint word = 0;
      states >> word;
      words.push_back(word);
    }
    states.endArray();
    return words.size() > bit / 32 && (words[bit / 32] >> (bit % 32) & 1u);
  }

  QRect extents(const QString& service, const QString& path) {
    const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument box = reply.arguments().front().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
  }

  // Hidden windows and pages are left out, with all they hold. True once `stop` accepts the last element found.
  bool walk(const QString& service, const QString& path, int depth, QString window,
            std::vector<AccessibleElement>& found,
            const std::function<bool(const AccessibleElement&)>& stop = {}) {
    if (depth > 0 && !showing(service, path)) return false;
    if (depth > 0) {
      const QString read = name(service, path);
      if (depth == 1) window = read;
      found.push_back({read, window, extents(service, path), service, path});
      if (stop && stop(found.back())) return true;
    }
    if (depth > 40) return false;
    for (const auto& [bus, child] : children(service, path))
      if (walk(bus, child, depth + 1, window, found, stop)) return true;
    return false;
  }

  std::optional<QDBusConnection> connection_;
};

}  // namespace pictavo::testsupport
