#pragma once

#include "platform/status_notifier/status_notifier_item.h"

#include <QDBusAbstractAdaptor>

namespace pictavo {

// The item's face on the bus: the properties and methods a panel reads and calls.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ emptyName)
  Q_PROPERTY(pictavo::StatusNotifierPixmaps IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ emptyName)
  Q_PROPERTY(pictavo::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ emptyName)
  Q_PROPERTY(pictavo::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ emptyName)
  Q_PROPERTY(pictavo::StatusNotifierToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

 public:
  explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return item_->id(); }
  QString title() const { return item_->title(); }
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  QString emptyName() const { return {}; }
  StatusNotifierPixmaps iconPixmap() const { return item_->iconPixmaps(); }
  StatusNotifierPixmaps noPixmaps() const { return {}; }
  StatusNotifierToolTip toolTip() const { return item_->toolTip(); }
  // Panels call Activate for a primary click instead of opening a menu of their own.
  bool itemIsMenu() const { return false; }

 public Q_SLOTS:
  void Activate(int x, int y);
  void ContextMenu(int x, int y);
  // A middle click, like a scroll over the icon, does nothing.
  void SecondaryActivate(int x, int y) {}
  void Scroll(int delta, const QString& orientation) {}

 Q_SIGNALS:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  StatusNotifierItem* item_;
};

}  // namespace pictavo
