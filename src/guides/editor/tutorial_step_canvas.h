#pragma once

#include "guides/tutorial_document.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace pictavo {

// The selected step's picture with its redactions, marker and number, fitted into the view. Pictures are
// rendered off the main thread; a result for a step no longer shown is dropped.
class TutorialStepCanvas : public QWidget {
 public:
  explicit TutorialStepCanvas(QWidget* parent = nullptr);

  void show(const TutorialStep& step, int number, const QColor& markerColor);
  void clear();
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QString shownIdentity_;
  std::uint64_t generation_ = 0;
};

}  // namespace pictavo
