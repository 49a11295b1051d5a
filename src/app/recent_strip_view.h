#pragma once

#include "capture/store/capture_entry.h"

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QPainter;
class QPushButton;

namespace pictavo {

class CaptureStore;
struct Appearance;

// Up to three thumbnails of the newest captures: a click opens one in the editor, a drag of more than 4
// points delivers it as a file. Built in code; 340 × 124 points.
class RecentStripView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 340;
  static constexpr int height = 124;

  RecentStripView(std::vector<CaptureEntry> entries, CaptureStore& store, std::function<void(const QUuid&)> onSelect,
                  std::function<void()> onShowAll, QWidget* parent = nullptr);

  // Cell i in view coordinates (top-left origin), the same width however many entries there are.
  static QRectF cellRect(int index);
  std::optional<int> cellIndex(QPointF point) const;
  std::optional<int> hovered() const { return hovered_; }
  const std::vector<CaptureEntry>& entries() const { return entries_; }
  // The drag's data of an entry: its capture's file.
  QMimeData* dragData(int index) const;

  // Whether a drag moved far enough from the press to start a drag (more than 4 points).
  static bool startsDrag(QPointF from, QPointF to);
  // What the strip says in place of the cells while there are no captures: the window still takes drops.
  static QString dropHint();

  // Called when a drag out of the strip ends, with what the drop did (Qt::IgnoreAction: nothing).
  std::function<void(Qt::DropAction)> onDragEnded;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintDropHint(QPainter& painter, const Appearance& appearance);
  void setHovered(std::optional<int> index);
  void startDrag(int index);

  std::vector<CaptureEntry> entries_;
  CaptureStore& store_;
  std::function<void(const QUuid&)> onSelect_;
  std::function<void()> onShowAll_;
  std::vector<std::optional<QImage>> images_;
  std::optional<int> hovered_;
  std::optional<QPointF> mouseDownPoint_;
  QPushButton* showAll_ = nullptr;
};

}  // namespace pictavo
