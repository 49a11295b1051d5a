#pragma once

#include "guides/tutorial_document.h"
#include "guides/tutorial_thumbnails.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The selected step's picture, fitted into the view, with its redactions, its numbered marker and a tag at
// each redaction. The user drags the marker or clicks where it goes, drags out redactions, and selects and
// deletes them; each finished edit goes to the window as a whole new step. Pictures are decoded off the main
// thread; a result for a step or size no longer shown is dropped. Step geometry is in the picture's points,
// origin at its bottom-left corner, y up; the view's is Qt's.
class TutorialStepCanvas : public QWidget {
 public:
  enum class Mode { normal, redact, placeMarker };

  explicit TutorialStepCanvas(QWidget* parent = nullptr);

  // Sets the number and colour first, so the accessible label names the right number.
  void show(const TutorialStep& step, int number, const QColor& markerColor);
  void clear();
  // Steps whose pictures are decoded ahead at the size the canvas shows, so stepping to them is quick.
  void setNearbySteps(std::vector<TutorialStep> steps) { nearbySteps_ = std::move(steps); }
  const std::optional<TutorialStep>& step() const { return step_; }
  const QImage& picture() const { return picture_; }
  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  std::optional<int> selectedRedaction() const { return selectedRedaction_; }
  void deleteSelectedRedaction();

  std::function<void(const TutorialStep&)> onCommit;
  std::function<void(int)> onNavigate;
  std::function<void(Mode)> onModeChange;

  // Where the picture is drawn: fitted inside 24 points left and right and 20 top and bottom, at most twice
  // its size, on whole points.
  QRect imageRect() const;
  QPointF imagePoint(QPointF view) const;
  QRectF viewRect(const QRectF& image) const;
  QPointF markerViewPoint() const;
  bool hitsMarker(QPointF view) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setStep(std::optional<TutorialStep> step);
  void loadPreview();
  void prefetch(int pixels);
  QImage standIn(const TutorialStep& step) const;
  double viewScale() const;
  QPointF clamped(QPointF image) const;
  void refreshCursor();

  std::optional<TutorialStep> step_;
  int number_ = 1;
  QColor markerColor_;
  Mode mode_ = Mode::normal;
  QImage picture_;
  QString imageKey_;
  std::vector<TutorialStep> nearbySteps_;
  QString prefetchKey_;
  TutorialThumbnails::Decode decode_;
  std::vector<TutorialThumbnails::Decode> prefetches_;
  std::uint64_t generation_ = 0;
  std::optional<int> selectedRedaction_;
  std::optional<QPointF> dragStart_;
  std::optional<QRectF> draftRedaction_;
  bool draggingMarker_ = false;
  std::optional<TutorialStep> original_;
};

}  // namespace pictavo
