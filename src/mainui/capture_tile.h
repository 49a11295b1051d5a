#pragma once

#include "mainui/pressable_view.h"

#include <QPointF>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;

namespace pictavo {
class Label;
class ThumbnailView;
}  // namespace pictavo

namespace pictavo::MainUI {

// How far, in points, a press on a capture moves before it becomes a drag.
inline constexpr double captureDragThreshold = 4;

// What a press on a capture at `down` that has moved to `now` (global positions) hands to a drag: once past the
// threshold, what `prepare` returns, else a copy of `fileURL`; none before that or when neither gives any.
// The caller owns it.
QMimeData* captureDragData(const std::optional<QPointF>& down, QPointF now,
                           const std::function<QMimeData*()>& prepare, const std::optional<QUrl>& fileURL);

// A capture's thumbnail with its title and meta line: a click opens it, a drag of more than 4 points
// delivers its file.
class CaptureTile : public PressableView {
  Q_OBJECT

 public:
  CaptureTile(const QString& title, const QString& meta, const QImage& image, QWidget* badge = nullptr,
              int thumbnailHeight = 92, QWidget* parent = nullptr);

  std::optional<QUrl> fileURL;
  // Asked when a drag starts; the data it returns is handed to the drag. Nothing falls back to `fileURL`.
  std::function<QMimeData*()> preparePasteboardWriter;
  std::function<void()> onOpen;
  // The tile's context menu; the caller gives up ownership.
  std::function<QMenu*()> menuProvider;

  ThumbnailView* thumbnail() const { return thumbnail_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* metaLabel() const { return metaLabel_; }
  const std::optional<QPointF>& downPoint() const { return downPoint_; }

  void activate() override;
  QMenu* menuForEvent(QPoint localPoint) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Runs the drag; tests replace it so no nested event loop runs.
  virtual void beginDrag(QMimeData* data, const QPixmap& image, QPoint hotSpot);

 private:
  ThumbnailView* thumbnail_;
  Label* titleLabel_;
  Label* metaLabel_;
  std::optional<QPointF> downPoint_;
};

}  // namespace pictavo::MainUI
