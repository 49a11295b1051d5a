#include "app/status_bar_controller.h"

#include "app/hot_key_manager.h"
#include "app/permissions.h"
#include "app/recent_strip_popup.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "app/status_menu.h"
#include "capture/store/capture_index.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "foundation/widgets/menus/menu_style.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/status_notifier/status_notifier_item.h"

#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

constexpr qreal kTrayRatios[] = {1.0, 2.0};

QIcon trayIcon(const QString& name, bool red) {
  QIcon icon;
  for (const qreal ratio : kTrayRatios) {
    const QImage image = StatusBarController::trayImage(name, red, ratio);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// A panel scales an item's picture into a square cell: the glyph centred on a square keeps its shape.
QList<QImage> notifierIcon(const QString& name, bool red) {
  QList<QImage> pictures;
  for (const qreal ratio : kTrayRatios) {
    QImage image = StatusBarController::trayImage(name, red, ratio);
    if (image.isNull()) continue;
    image.setDevicePixelRatio(1);
    const int side = std::max(image.width(), image.height());
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage(QPoint((side - image.width()) / 2, (side - image.height()) / 2), image);
    painter.end();
    pictures.push_back(square);
  }
  return pictures;
}

QString stepsText(int steps) {
  return steps == 1 ? shellText("1 step") : L10n::localized(QStringLiteral("%d steps"), {steps});
}

}  // namespace

StatusBarController::Face StatusBarController::face(const CaptureActivity& activity, bool screenAccess,
                                                    const std::optional<KeyCombo>& areaShortcut,
                                                    double recordingElapsed, const QDateTime& now) {
  Face face;
  if (const auto* screen = std::get_if<CaptureActivity::ScreenRecording>(&activity.value)) {
    face.symbol = screen->paused ? QStringLiteral("pause.circle.fill") : QStringLiteral("stop.circle.fill");
    face.red = !screen->paused;
    face.clickStops = true;
    face.refreshMs = 500;
    face.toolTip = (screen->paused ? shellText("Recording paused. Click to stop.")
                                   : shellText("Recording the screen. Click to stop.")) +
                   u'\n' + Format::duration(recordingElapsed);
  } else if (const auto* scrolling = std::get_if<CaptureActivity::Scrolling>(&activity.value)) {
    face.symbol = QStringLiteral("arrow.down.to.line.compact");
    face.toolTip = shellText("Scrolling capture in progress") + u'\n' + L10n::localized(QStringLiteral("%d frames"), {scrolling->frames});
  } else if (const auto* steps = std::get_if<CaptureActivity::Recording>(&activity.value)) {
    face.symbol = steps->paused ? QStringLiteral("pause.circle.fill") : QStringLiteral("record.circle.fill");
    face.red = !steps->paused;
    face.refreshMs = steps->paused ? 0 : 1000;
    const double seconds = std::max<qint64>(0, steps->startedAt.msecsTo(now)) / 1000.0;
    face.toolTip = (steps->paused ? shellText("Recording paused") : shellText("Recording steps")) + u'\n' +
                   Format::duration(seconds) + QStringLiteral(" · ") + stepsText(steps->steps);
  } else if (!screenAccess) {
    face.symbol = QStringLiteral("viewfinder.trianglebadge.exclamationmark");
    face.toolTip = shellText("Pictavo needs screen capture permission");
  } else {
    face.symbol = QStringLiteral("viewfinder");
    face.toolTip = areaShortcut ? L10n::localized(QStringLiteral("Pictavo — Capture Area %@"), {areaShortcut->displayString()})
                                : QStringLiteral("Pictavo");
  }
  return face;
}

QImage StatusBarController::trayImage(const QString& symbol, bool red, qreal ratio) {
  // Two points under the tray glyphs' usual 22, so the rim keeps the icon at their size.
  std::optional<SymbolImage> image = symbolImage(symbol, 20, Theme::FontWeight::medium);
  if (!image) image = symbolImage(QStringLiteral("viewfinder"), 20, Theme::FontWeight::medium);
  if (!image) return {};
  const QColor ink = red ? Theme::recordingRed().resolve() : QColor(246, 246, 246);
  // Painted in device pixels; the ratio is set once done.
  QImage glyph = image->rendered(ink, ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage rim = image->rendered(QColor(24, 24, 24, 235), ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  glyph.setDevicePixelRatio(1);
  rim.setDevicePixelRatio(1);
  const int width = std::max(1, int(std::lround(ratio)));
  QImage out(glyph.width() + 2 * width, glyph.height() + 2 * width, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  for (int dy = -width; dy <= width; ++dy)
    for (int dx = -width; dx <= width; ++dx)
      if (dx || dy) painter.drawImage(QPoint(width + dx, width + dy), rim);
  painter.drawImage(QPoint(width, width), glyph);
  painter.end();
  out.setDevicePixelRatio(ratio);
  return out;
}

StatusBarController& StatusBarController::shared() {
  static StatusBarController* controller = new StatusBarController();
  return *controller;
}

StatusBarController::StatusBarController() = default;
StatusBarController::~StatusBarController() = default;

void StatusBarController::install(std::function<void()> quit) {
  quit_ = std::move(quit);
  statusItem_ = std::make_unique<QSystemTrayIcon>();
  statusItem_->setObjectName(QStringLiteral("statusItem"));
  menu_ = std::make_unique<QMenu>();
  menu_->setTitle(QStringLiteral("Pictavo"));
  menu_->setObjectName(QStringLiteral("statusMenu"));
  connect(menu_.get(), &QMenu::aboutToShow, this, &StatusBarController::rebuildMenu);
  connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A click stops or opens the menu: not the menu button, a middle click or the second half of a double click.
    if (reason == QSystemTrayIcon::Trigger) click(QCursor::pos());
  });
  NotificationCenter& center = NotificationCenter::defaultCenter();
  for (const QString& name : {ActivityMonitor::changedNotification, HotKeyManager::shortcutsChangedNotification,
                              AppSettings::didChangeNotification(), Permissions::didChangeNotification})
    observers_.push_back(center.addObserver(name, [guard = QPointer<StatusBarController>(this)](const Notification&) {
      MainQueue::async([guard] {
        if (guard) guard->refreshStatusItem();
      });
    }));
  // An open menu's "Loading…" row becomes the recent captures once the history has loaded.
  observers_.push_back(center.addObserver(CaptureIndex::changedNotification,
                                          [guard = QPointer<StatusBarController>(this)](const Notification&) {
                                            MainQueue::async([guard] {
                                              if (guard && guard->menuAwaitsHistory_ && guard->menu_->isVisible())
                                                guard->showHistory();
                                            });
                                          }));
  // Notices stand at the top right, where a tray without a panel's claim on the screen (trayer) puts the icon.
  NoticeCenter::setKeptClear([guard = QPointer<StatusBarController>(this)] {
    QSystemTrayIcon* item = guard ? guard->statusItem() : nullptr;
    return item && item->isVisible() ? item->geometry() : QRect();
  });
  watchForHost();
  refreshStatusItem();
}

void StatusBarController::watchForHost() {
  hostWatch_ = new StatusNotifierHostWatch(QDBusConnection::sessionBus(), this);
  connect(hostWatch_, &StatusNotifierHostWatch::answered, this, [this](bool hostAvailable) {
    if (notifierItem_) return;
    if (hostAvailable) installNotifierItem();
    if (!notifierItem_) {
      // Qt's own icon until a panel that hosts items is there.
      statusItem_->show();
      return;
    }
    hostWatch_->deleteLater();
    statusItem_->hide();
    refreshStatusItem();
  });
  hostWatch_->check();
}

void StatusBarController::installNotifierItem() {
  notifierItem_ = std::make_unique<StatusNotifierItem>(QStringLiteral("pictavo"), QDBusConnection::sessionBus());
  notifierItem_->setTitle(QStringLiteral("Pictavo"));
  // The panel's point is where the icon is; QMenu keeps the menu on the screen that holds it.
  connect(notifierItem_.get(), &StatusNotifierItem::activated, this, [this](QPoint at) { click(at); });
  connect(notifierItem_.get(), &StatusNotifierItem::contextMenuRequested, this, [this](QPoint at) {
    if (!clickStops_) menu_->popup(at);
  });
  if (!notifierItem_->start()) notifierItem_.reset();
}

void StatusBarController::click(const QPoint& menuAt) {
  if (!clickStops_) {
    // A second click on the icon closes the menu.
    if (menu_->isVisible()) {
      menu_->hide();
      return;
    }
    menu_->popup(menuAt);
    return;
  }
  if (const auto& stop = ShellServices::shared().stopRecording) stop();
  else notAvailable(shellText("Stop Recording"));
}

void StatusBarController::setToolTip(const QString& toolTip) {
  statusItem_->setToolTip(toolTip);
  if (!notifierItem_) return;
  // Panels show the title in bold and the text under it.
  const qsizetype lineEnd = toolTip.indexOf(u'\n');
  if (lineEnd < 0) notifierItem_->setToolTip(toolTip, {});
  else notifierItem_->setToolTip(toolTip.left(lineEnd), toolTip.mid(lineEnd + 1));
}

void StatusBarController::refreshStatusItem() {
  if (!statusItem_) return;
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
  const auto elapsed = [] {
    const auto& time = ShellServices::shared().recordingElapsed;
    return time ? time() : 0.0;
  };
  const Face current = face(ActivityMonitor::shared().current(), Permissions::isGranted(Permission::screenRecording),
                            HotKeyManager::shared().shortcut(AppAction::captureArea), elapsed(),
                            QDateTime::currentDateTimeUtc());
  clickStops_ = current.clickStops;
  statusItem_->setContextMenu(current.clickStops ? nullptr : menu_.get());
  statusItem_->setIcon(trayIcon(current.symbol, current.red));
  if (notifierItem_) notifierItem_->setIcon(notifierIcon(current.symbol, current.red));
  setToolTip(current.toolTip);
  if (current.refreshMs > 0) {
    timer_ = new QTimer(this);
    timer_->setInterval(current.refreshMs);
    connect(timer_, &QTimer::timeout, this, [this, elapsed] {
      const Face now = face(ActivityMonitor::shared().current(), true, std::nullopt, elapsed(),
                            QDateTime::currentDateTimeUtc());
      setToolTip(now.toolTip);
    });
    timer_->start();
  }
}

void StatusBarController::rebuildMenu() {
  // The symbols are drawn in the menu's text colour: the look of now first, not the one of its last showing.
  MenuStyle::apply(menu_.get(), nullptr);
  const StatusMenu::State state = StatusMenu::gather();
  menuAwaitsHistory_ = !state.recent.has_value();
  StatusMenu::build(*menu_, state, StatusMenu::liveTargets([this] { showRecentStrip(); }, quit_));
}

void StatusBarController::showHistory() {
  menuAwaitsHistory_ = !StatusMenu::showHistory(
      *menu_, StatusMenu::gather(), StatusMenu::liveTargets([this] { showRecentStrip(); }, quit_));
}

RecentStripPopup* StatusBarController::stripPopup() const { return strip_.data(); }

void StatusBarController::showRecentStrip() {
  if (strip_) strip_->close();
  strip_ = RecentStripPopup::open(QCursor::pos());
}

}  // namespace pictavo
