#include "mainui/capture_tile.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"

#include <QDrag>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pictavo::MainUI {

QMimeData* captureDragData(const std::optional<QPointF>& down, QPointF now,
                           const std::function<QMimeData*()>& prepare, const std::optional<QUrl>& fileURL) {
  if (!down || QLineF(*down, now).length() <= captureDragThreshold) return nullptr;
  QMimeData* data = prepare ? prepare() : nullptr;
  if (!data && fileURL) {
    data = new QMimeData;
    data->setUrls({*fileURL});
  }
  return data;
}

CaptureTile::CaptureTile(const QString& title, const QString& meta, const QImage& image, QWidget* badge,
                         int thumbnailHeight, QWidget* parent)
    : PressableView(parent) {
  titleLabel_ = makeLabel(title, 12.5, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  metaLabel_ = makeLabel(meta, 11.5, Theme::textTertiary());
  thumbnail_ = new ThumbnailView(10);
  thumbnail_->setImage(image);
  thumbnail_->setAccessibilityText(title);
  thumbnail_->setFixedHeight(thumbnailHeight);
  thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* labels = new QVBoxLayout;
  labels->setContentsMargins(2, 0, 2, 0);
  labels->setSpacing(1);
  labels->addWidget(titleLabel_);
  labels->addWidget(metaLabel_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(thumbnail_);
  column->addLayout(labels);
  column->addStretch(1);

  if (badge) {
    badge->setParent(thumbnail_);
    badge->adjustSize();
    auto* corner = new QVBoxLayout(thumbnail_);
    corner->setContentsMargins(0, 0, 8, 8);
    corner->addStretch(1);
    corner->addWidget(badge, 0, Qt::AlignRight | Qt::AlignBottom);
  }
  setAccessibleName(title + QStringLiteral(", ") + meta);
  setToolTip(L10n::localized(QStringLiteral("Click to open in the editor. Drag to deliver a PNG.")));
  setFocusRadius(9);
}

void CaptureTile::activate() {
  if (onOpen) onOpen();
}

QMenu* CaptureTile::menuForEvent(QPoint) { return menuProvider ? menuProvider() : nullptr; }

void CaptureTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFocusRing(painter);
}

void CaptureTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    PressableView::mousePressEvent(event);
    return;
  }
  downPoint_ = event->globalPosition();
}

void CaptureTile::mouseMoveEvent(QMouseEvent* event) {
  QMimeData* data = captureDragData(downPoint_, event->globalPosition(), preparePasteboardWriter, fileURL);
  if (!data) return;
  downPoint_.reset();
  const QRect frame = thumbnail_->geometry();
  QPixmap image = QPixmap::fromImage(thumbnail_->image()).scaled(frame.size(), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation);
  beginDrag(data, image, event->position().toPoint() - frame.topLeft());
}

void CaptureTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = downPoint_.has_value() && rect().contains(event->position().toPoint());
  downPoint_.reset();
  if (click) activate();
}

void CaptureTile::beginDrag(QMimeData* data, const QPixmap& image, QPoint hotSpot) {
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (!image.isNull()) {
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
  }
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace pictavo::MainUI
