#pragma once

#include "capture/session/model/screenshot_canvas_model.h"

#include <QWidget>

#include <memory>

namespace pictavo {

// The selection canvas of one screen: owns its model and the overlay views around it. The panel of a
// session hosts one per screen.
class ScreenshotCanvasView : public QWidget {
 public:
  ScreenshotCanvasView(QImage screenImage, std::vector<DetectedWindow> detectedWindows, CaptureMode mode,
                       AppSettings& settings, QSizeF size, QWidget* parent = nullptr);
  ~ScreenshotCanvasView() override;

  ScreenshotCanvasModel& model() { return *model_; }
  const ScreenshotCanvasModel& model() const { return *model_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<ScreenshotCanvasModel> model_;
};

}  // namespace pictavo
