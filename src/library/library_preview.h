#pragma once

#include <QImage>
#include <QPointF>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

namespace pictavo {

class ThumbnailView;

// The inspector's large preview: drag it out to deliver the capture, double-click it to edit.
class LibraryPreview : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryPreview(QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  std::optional<QUrl> fileURL;
  std::function<QMimeData*()> preparePasteboardWriter;
  std::function<void()> onOpen;
  ThumbnailView* thumbnail() const { return thumbnail_; }
  const std::optional<QPointF>& downPoint() const { return downPoint_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Runs the drag; tests replace it.
  virtual void beginDrag(QMimeData* data);

 private:
  QImage image_;
  ThumbnailView* thumbnail_;
  std::optional<QPointF> downPoint_;
};

}  // namespace pictavo
