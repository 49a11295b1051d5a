#pragma once

#include "pins/inspector/inspector_guide.h"
#include "pins/inspector/inspector_measurement.h"
#include "pins/inspector/pixel_color.h"
#include "pins/inspector/pixel_measurement.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

class AppSettings;

// The inspector's picture: one canvas unit per image pixel, origin at the picture's bottom-left, y up,
// shown at a magnification of its own (the scroll area is the zoom). Draws the picture, the overlay, the
// pixel grid, guides and measurements straight from the pictures, only where the viewport needs paint, and
// turns pointer and keys into measurements, guide moves, colour picks and overlay moves. Main thread.
class PixelInspectorCanvas : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr double defaultMinimumMagnification = 0.05;
  static constexpr double defaultMaximumMagnification = 32;

  PixelInspectorCanvas(const QImage& image, AppSettings& settings, QWidget* parent = nullptr);

  const QImage& image() const { return cg_; }
  QRectF bounds() const { return QRectF(0, 0, cg_.width(), cg_.height()); }

  // Zoom. The anchor is a viewport point that keeps its canvas point; none keeps the visible centre.
  double magnification() const { return magnification_; }
  void setMagnification(double magnification, std::optional<QPointF> anchor = std::nullopt);
  double minimumMagnification() const { return minimumMagnification_; }
  void setMinimumMagnification(double value);
  double maximumMagnification() const { return maximumMagnification_; }
  // The visible part of the canvas (canvas units; y is its bottom), centred where the picture is smaller.
  QRectF visibleRect() const;
  // The viewport's size without scroll bars, known once the window is laid out, shown or not.
  QSizeF contentSize() const { return maximumViewportSize(); }
  QPointF toCanvas(QPointF viewportPoint) const;
  QPointF toViewport(QPointF canvasPoint) const;
  void scrollToVisible(const QRectF& canvasRect);
  // One point on screen in canvas units, never more than 100.
  double unit() const;

  InspectorMode mode() const { return mode_; }
  void setMode(InspectorMode mode);

  std::function<void(const QString&)> onInfo;
  std::function<void(int column, int row, std::optional<PixelColor>)> onHover;
  std::function<void()> onMeasurementsChanged;
  std::function<void(PixelColor)> onColorPicked;
  std::function<void()> onOverlayChanged;
  // The visible area moved or was magnified (rulers follow); a pinch or wheel zoom ended.
  std::function<void()> onBoundsChanged;
  std::function<void()> onMagnifyEnded;

  const std::vector<InspectorMeasurement>& measurements() const { return measurements_; }
  const std::vector<InspectorGuide>& guides() const { return guides_; }
  const std::optional<InspectorGuide>& pendingGuide() const { return pendingGuide_; }
  void setPendingGuide(std::optional<InspectorGuide> guide);
  const std::optional<PixelMeasurement>& drawing() const { return drawing_; }
  QPointF location() const { return location_; }
  const std::optional<PixelColor>& currentColor() const { return currentColor_; }

  const QImage& overlay() const { return overlay_; }
  bool hasOverlay() const { return !overlay_.isNull(); }
  void setOverlay(const QImage& overlay);
  double overlayOpacity() const { return overlayOpacity_; }
  void setOverlayOpacity(double opacity);
  bool overlayDifference() const { return overlayDifference_; }
  void setOverlayDifference(bool on);
  bool overlayMatchesWidth() const { return overlayMatchesWidth_; }
  void setOverlayMatchesWidth(bool on);
  QPointF overlayOffset() const { return overlayOffset_; }
  void setOverlayOffset(QPointF offset);
  // Where the overlay lies, in image pixels from the top-left.
  QRectF overlayRect() const;

  void addGuide(InspectorGuide::Axis axis, double position);
  void clearRulers();
  void copyColor(int format);
  void renameMeasurement(const QUuid& id, const QString& name);
  void removeMeasurement(const QUuid& id);

  // The read-out point follows `canvasPoint` (kept inside the picture) and is sampled.
  void updateHover(QPointF canvasPoint);
  // Guides within 6 points pull the point onto them; the last in the list wins.
  QPointF snapped(QPointF canvasPoint) const;
  // The first guide within 3 points.
  std::optional<std::size_t> guideIndex(QPointF canvasPoint) const;
  // A measurement's label pill in canvas units (y is its bottom), for a text `textWidth` points wide.
  QRectF labelRect(const PixelMeasurement& measurement, double textWidth) const;

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void updateScrollBars();
  // Scrolls so that the canvas point `canvas` sits at viewport point `at`.
  void place(QPointF canvas, QPointF at);
  QRectF toViewport(const QRectF& canvasRect) const;
  void addMeasurement(const PixelMeasurement& measurement, std::optional<QString> name = std::nullopt);
  void pick();
  void updateCursor(QPointF canvasPoint);
  void dragTo(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
  bool handleKey(QKeyEvent* event);
  void redisplayGuideStrip(const InspectorGuide& guide);
  QRectF measurementArea(const PixelMeasurement& measurement) const;

  void drawPicture(QPainter& painter, const QRectF& area) const;
  void drawOverlay(QPainter& painter, const QRectF& area) const;
  void drawGrid(QPainter& painter, const QRectF& area) const;
  void drawGuide(QPainter& painter, const InspectorGuide& guide) const;
  void drawMeasurement(QPainter& painter, const PixelMeasurement& measurement, const QColor& color) const;

  QImage cg_;
  QImage shown_;  // the picture in a format the painter draws without converting it each time
  AppSettings& settings_;
  InspectorMode mode_ = InspectorMode::measure;
  std::vector<InspectorMeasurement> measurements_;
  std::vector<InspectorGuide> guides_;
  std::optional<InspectorGuide> pendingGuide_;
  std::optional<std::size_t> movingGuide_;
  std::optional<PixelMeasurement> drawing_;
  QPointF location_;
  std::optional<PixelColor> currentColor_;
  QImage overlay_;
  double overlayOpacity_ = 0.5;
  bool overlayDifference_ = false;
  bool overlayMatchesWidth_ = true;
  QPointF overlayOffset_;
  std::optional<std::pair<QPointF, QPointF>> overlayDragStart_;
  double magnification_ = 1;
  double minimumMagnification_ = defaultMinimumMagnification;
  double maximumMagnification_ = defaultMaximumMagnification;
  bool settingScroll_ = false;
};

}  // namespace pictavo
