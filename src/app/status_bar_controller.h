#pragma once

#include "foundation/actions/capture_mode.h"
#include "foundation/actions/key_combo.h"
#include "platform/notifications/notification_center.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace pictavo {

class RecentStripPopup;
class StatusNotifierHostWatch;
class StatusNotifierItem;

// The tray icon: what the application is busy with, a menu rebuilt at every opening, and during a screen
// recording a click that stops it. Trays show no text beside the icon, so times go into the tooltip.
// Where a panel hosts status notifier items, the icon is an item of our own, whose clicks say where the icon
// is, so the menu opens there; elsewhere (XEmbed trays) it is Qt's tray icon.
class StatusBarController : public QObject {
  Q_OBJECT

 public:
  // What the icon shows in one state.
  struct Face {
    QString symbol;
    bool red = false;  // tinted with the recording red, else light
    QString toolTip;
    bool clickStops = false;
    int refreshMs = 0;  // how often the time in the tooltip changes; 0: never
    bool operator==(const Face&) const = default;
  };
  static Face face(const CaptureActivity& activity, bool screenAccess, const std::optional<KeyCombo>& areaShortcut,
                   double recordingElapsed, const QDateTime& now);

  // The icon's picture at `ratio`: the glyph over a dark rim, so it stands out on a dark panel and a light one
  // alike (a panel's colour is not known to the application, and an icon in the text colour vanishes on
  // the black bars many desktops draw).
  static QImage trayImage(const QString& symbol, bool red, qreal ratio);

  static StatusBarController& shared();
  StatusBarController();
  ~StatusBarController() override;

  // Shows the icon; `quit` is the menu's last item.
  void install(std::function<void()> quit);
  void refreshStatusItem();

  // Holds the icon's state in either case; shown only where no status notifier item stands in for it.
  QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
  StatusNotifierItem* notifierItem() const { return notifierItem_.get(); }
  QMenu* menu() const { return menu_.get(); }
  RecentStripPopup* stripPopup() const;
  // Opens the strip of the newest captures beside the pointer.
  void showRecentStrip();

 private:
  void rebuildMenu();
  void showHistory();
  void installNotifierItem();
  // A panel that starts later (as at login) gets the item of our own then.
  void watchForHost();
  // A primary click: the menu, or during a screen recording the end of it.
  void click(const QPoint& menuAt);
  void setToolTip(const QString& toolTip);

  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> statusItem_;
  std::unique_ptr<StatusNotifierItem> notifierItem_;
  QPointer<StatusNotifierHostWatch> hostWatch_;
  QTimer* timer_ = nullptr;
  std::vector<NotificationCenter::Observation> observers_;
  std::function<void()> quit_;
  bool clickStops_ = false;
  // The open menu shows "Loading…" in place of the recent captures.
  bool menuAwaitsHistory_ = false;
  QPointer<RecentStripPopup> strip_;
};

}  // namespace pictavo
