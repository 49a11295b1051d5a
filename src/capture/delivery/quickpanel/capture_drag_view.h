#pragma once

#include "capture/delivery/quickpanel/quick_capture_drag.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

// The large preview of the newest screenshot: it draws the capture, darkens on hover, reports a click and
// turns a press that moves into a drag that delivers the capture as a file. Its owner fills it.
class CaptureDragView : public QWidget {
  Q_OBJECT

 public:
  explicit CaptureDragView(QWidget* parent = nullptr);

  std::optional<std::filesystem::path> fileURL;
  std::optional<QImage> image;
  bool isLong = false;
  QuickCaptureDrag::Writer preparePasteboardWriter;
  std::function<void()> onClick;
  std::function<void(bool)> onDragEnded;
  std::function<void(bool)> onHoverChanged;
  std::function<void()> onShowMenu;

  // The hover tint; the panel puts its buttons on it.
  QWidget* overlay() const { return overlay_; }
  bool isHovered() const { return hovered_; }
  void setHovered(bool hovered);
  bool hasPress() const { return press_.has_value(); }
  void beginDrag();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QWidget* overlay_;
  bool hovered_ = false;
  std::optional<QPointF> press_;
};

}  // namespace pictavo
