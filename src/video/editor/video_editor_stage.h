#pragma once

#include <QImage>
#include <QMenu>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// A view that shows the newest drawn frame fitted into its bounds: the player's picture, and the paused still.
class VideoPlayerSurface : public QWidget {
  Q_OBJECT

 public:
  explicit VideoPlayerSurface(QWidget* parent = nullptr);
  const QImage& image() const { return image_; }
  void setImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// The dark area the preview sits on: it lays the shown views over the picture rectangle and turns clicks, bubble
// drags and right clicks on the picture into the editor's closures.
class VideoEditorStage : public QWidget {
  Q_OBJECT

 public:
  explicit VideoEditorStage(QWidget* parent = nullptr);

  // The picture's proportions, in its own pixels.
  QSizeF canvasSize() const { return canvasSize_; }
  void setCanvasSize(QSizeF size);
  // The largest rectangle of the canvas's proportions inside margins of 28 and 24 points, centred.
  static QRect pictureRect(QSizeF bounds, QSizeF canvas);
  QRect pictureRect() const { return pictureRect(QSizeF(size()), canvasSize_); }

  std::function<void()> onClick;
  std::function<std::optional<QRectF>()> bubbleRect;  // canvas coordinates, top-left origin
  std::function<void(QPointF vector, bool ended)> onDragBubble;
  std::function<QMenu*()> menuItems;
  std::function<void(QSize picture)> onPictureResized;
  std::vector<QWidget*> shown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void layoutShown();
  QPointF dragVector(QPointF point) const;

  QSizeF canvasSize_{16, 9};
  std::optional<QPointF> dragStart_;
  bool secondClick_ = false;  // the release that ends a double click is no click
};

}  // namespace pictavo
