#pragma once

#include "recognition/capture_recognition_result.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The screenshot with its text blocks and codes outlined. Images far taller than wide are shown at the
// visible width (at most twice their size) and scroll; others are fitted. It keeps no recognition logic:
// the window sets what it shows and hears clicks, arrows and Space through the callbacks.
class OCRImageCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit OCRImageCanvas(QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  // A new image forgets the display copy and shows the top again.
  void setImage(const QImage& image);
  void emptyDisplayCache() { displayCache_.reset(); }
  const std::vector<RecognizedBlock>& blocks() const { return blocks_; }
  void setBlocks(std::vector<RecognizedBlock> blocks);
  void setCodes(std::vector<RecognizedCode> codes);
  std::optional<int> selectedBlock() const { return selectedBlock_; }
  // A newly selected block is brought into view.
  void setSelectedBlock(std::optional<int> block);
  std::optional<int> hoveredBlock() const { return hoveredBlock_; }
  void setHoveredBlock(std::optional<int> block);
  double scrollOffset() const { return scrollOffset_; }
  void setScrollOffset(double offset);

  std::function<void(int)> onSelectBlock;
  std::function<void(int)> onMoveSelection;
  std::function<void()> onCopySelection;

  // Geometry in view points, y down.
  QRectF visibleArea() const;
  bool isScrollable() const;
  QRectF imageRect() const;
  // A box normalised to the image with its origin at the bottom left.
  QRectF viewRect(const QRectF& box) const;
  double limitedOffset() const;
  double largestOffset() const;
  std::optional<int> blockIndex(QPointF point) const;
  // The pixel size of the copy drawn last (empty when none is cached).
  QSize cachedPixelSize() const { return displayCache_ ? displayCache_->first : QSize(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void scrollBlockIntoView(const QRectF& box);
  void drawImage(QPainter& painter, const QRect& dirty);
  void drawBlocks(QPainter& painter, const QRect& dirty) const;
  void drawCodes(QPainter& painter) const;
  void drawScrollIndicator(QPainter& painter) const;
  double backingScale() const;

  QImage image_;
  std::optional<std::pair<QSize, QImage>> displayCache_;
  std::vector<RecognizedBlock> blocks_;
  std::vector<RecognizedCode> codes_;
  std::optional<int> selectedBlock_;
  double scrollOffset_ = 0;
  std::optional<int> hoveredBlock_;
};

}  // namespace pictavo
