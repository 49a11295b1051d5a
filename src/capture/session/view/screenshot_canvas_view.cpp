#include "capture/session/view/screenshot_canvas_view.h"

#include <QPainter>
#include <QPaintEvent>

namespace pictavo {

ScreenshotCanvasView::ScreenshotCanvasView(QImage screenImage, std::vector<DetectedWindow> detectedWindows,
                                           CaptureMode mode, AppSettings& settings, QSizeF size, QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<ScreenshotCanvasModel>(std::move(screenImage), std::move(detectedWindows), mode,
                                                     settings, size, CanvasChrome{})) {
  resize(size.toSize());
}

ScreenshotCanvasView::~ScreenshotCanvasView() = default;

void ScreenshotCanvasView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QImage& image = model_->screenImage();
  if (model_->isAwaitingScreenImage() || image.isNull()) {
    painter.fillRect(event->rect(), Qt::transparent);
    return;
  }
  painter.drawImage(QRectF(rect()), image);
}

}  // namespace pictavo
