#include "app/recent_strip_popup.h"

#include "app/recent_strip_view.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "app/status_item_drop_target.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {

RecentStripPopup* RecentStripPopup::open(QPoint anchor) {
  const CaptureIndex::SnapshotPtr listed = CaptureIndex::shared()->snapshot();
  const CaptureIndex::Entries& all = listed->entries;
  std::vector<CaptureEntry> newest(all.begin(), all.begin() + std::min<std::size_t>(3, all.size()));
  auto* popup = new RecentStripPopup(std::move(newest), CaptureStore::shared());
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->adjustSize();
  QRect frame(anchor, popup->size());
  if (QScreen* screen = QGuiApplication::screenAt(anchor)) {
    const QRect available = screen->availableGeometry();
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
  }
  popup->move(frame.topLeft());
  popup->show();
  popup->activateWindow();
  return popup;
}

RecentStripPopup::RecentStripPopup(std::vector<CaptureEntry> entries, CaptureStore& store)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(shellText("Recent captures"));
  setIdentifier(this, QStringLiteral("recentStrip"));
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  strip_ = new RecentStripView(
      std::move(entries), store,
      [this](const QUuid& id) {
        close();
        if (const auto& open = ShellServices::shared().openEditor) open(id);
        else notAvailable(shellText("Image editor"));
      },
      [this] {
        close();
        if (const auto& show = ShellServices::shared().showMainWindow) show(MainPage::library);
        else notAvailable(shellText("All History"));
      },
      this);
  strip_->onDragEnded = [this](Qt::DropAction delivered) {
    if (delivered != Qt::IgnoreAction) close();
  };
  layout->addWidget(strip_);
}

void RecentStripPopup::paintEvent(QPaintEvent*) {
  if (!painted_) {
    painted_ = true;
    QMetaObject::invokeMethod(this, &RecentStripPopup::keepFrameOnScreen, Qt::QueuedConnection);
  }
  QPainter painter(this);
  const Appearance appearance = effectiveAppearance(this);
  painter.fillRect(rect(), Theme::surface().resolve(appearance));
  if (highlighted_) {
    painter.setPen(QPen(Theme::accentAdaptive().resolve(appearance), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void RecentStripPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
  else QWidget::keyPressEvent(event);
}

// The desktop's frame is known only once it framed the window: then, as it moves the window or first shows
// it, the whole frame is kept on the screen, as the placement above could only do for the inside.
void RecentStripPopup::keepFrameOnScreen() {
  if (!isVisible()) return;
  const QRect available = screen()->availableGeometry();
  const QRect outer = frameGeometry();
  QPoint shift(std::min(0, available.right() - outer.right()), std::min(0, available.bottom() - outer.bottom()));
  shift.rx() = std::max(shift.x(), available.left() - outer.left());
  shift.ry() = std::max(shift.y(), available.top() - outer.top());
  if (!shift.isNull()) move(pos() + shift);
}

void RecentStripPopup::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  keepFrameOnScreen();
}

void RecentStripPopup::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  update();
}

void RecentStripPopup::dragEnterEvent(QDragEnterEvent* event) {
  if (!StatusItemDropTarget::accepts(*event)) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setHighlighted(true);
}

void RecentStripPopup::dragLeaveEvent(QDragLeaveEvent*) { setHighlighted(false); }

void RecentStripPopup::dropEvent(QDropEvent* event) {
  setHighlighted(false);
  if (!StatusItemDropTarget::perform(*event)) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace pictavo
