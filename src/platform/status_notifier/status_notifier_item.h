#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

namespace pictavo {

// One icon picture as the item protocol carries it: ARGB32 in network byte order.
struct StatusNotifierPixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;
  static StatusNotifierPixmap fromImage(const QImage& image);
  bool operator==(const StatusNotifierPixmap&) const = default;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The tooltip as the item protocol carries it: an icon name, pictures, a title and a text.
struct StatusNotifierToolTip {
  QString iconName;
  StatusNotifierPixmaps pixmaps;
  QString title;
  QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip);

// An item on a panel that hosts status notifier items, registered with the bus's watcher and again whenever
// the watcher restarts. It carries no menu of its own: the panel calls Activate and ContextMenu with the
// click's position in screen coordinates, and the owner opens its menu there.
class StatusNotifierItem : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
  static constexpr const char* watcherPath = "/StatusNotifierWatcher";
  static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
  static constexpr const char* itemPath = "/StatusNotifierItem";

  // Whether a watcher is on `bus` with a panel registered to show its items.
  static bool hostAvailable(const QDBusConnection& bus);

  StatusNotifierItem(const QString& id, const QDBusConnection& bus);
  ~StatusNotifierItem() override;

  // Takes its names on the bus and registers with the watcher; false when the bus refused the name or object.
  bool start();
  QString serviceName() const { return serviceName_; }
  // Whether the watcher accepted the last registration.
  bool registered() const { return registered_; }

  // The pictures of one icon, one per size, so the panel picks the one nearest its own.
  void setIcon(const QList<QImage>& images);
  void setTitle(const QString& title);
  void setToolTip(const QString& title, const QString& text);

  QString id() const { return id_; }
  QString title() const { return title_; }
  StatusNotifierPixmaps iconPixmaps() const { return pixmaps_; }
  StatusNotifierToolTip toolTip() const;

 Q_SIGNALS:
  // A primary click (Activate) and a request for the context menu, at the panel's screen position.
  void activated(QPoint at);
  void contextMenuRequested(QPoint at);

 private:
  friend class StatusNotifierItemAdaptor;
  void registerWithWatcher();

  QDBusConnection bus_;
  QString id_;
  QString serviceName_;
  QString title_;
  QString toolTipTitle_;
  QString toolTipText_;
  StatusNotifierPixmaps pixmaps_;
  class StatusNotifierItemAdaptor* adaptor_ = nullptr;
  bool started_ = false;
  bool registered_ = false;
};

// Says whether a panel able to show items is there: when asked, and whenever one appears later (a panel that
// starts after Pictavo, as at login). The watcher is asked off the interface thread, since a stuck one holds
// the answer for its whole timeout.
class StatusNotifierHostWatch : public QObject {
  Q_OBJECT

 public:
  explicit StatusNotifierHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);

 Q_SIGNALS:
  void answered(bool hostAvailable);

 public Q_SLOTS:
  void check();

 private:
  QDBusConnection bus_;
};

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::StatusNotifierPixmap)
Q_DECLARE_METATYPE(pictavo::StatusNotifierPixmaps)
Q_DECLARE_METATYPE(pictavo::StatusNotifierToolTip)
