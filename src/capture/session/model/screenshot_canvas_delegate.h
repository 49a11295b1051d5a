#pragma once

#include "annotate/resize_handle.h"
#include "capture/session/model/capture_selection.h"
#include "foundation/actions/capture_mode.h"

#include <QImage>
#include <QRectF>

namespace pictavo {

class ScreenshotCanvasModel;

// The canvas's only way back to the session, answered by the screenshot coordinator.
class ScreenshotCanvasDelegate {
 public:
  virtual ~ScreenshotCanvasDelegate() = default;

  virtual void canvasDidCancel() = 0;
  virtual void canvasDidFinish(const CaptureSelection& selection) = 0;
  virtual void canvasDidRequestSave(const CaptureSelection& selection) = 0;
  virtual void canvasDidRequestPin(const CaptureSelection& selection, const QRectF& screenRect) = 0;
  virtual void canvasDidRequestText(const CaptureSelection& selection) = 0;
  virtual void canvasDidRequestBeautify(const CaptureSelection& selection) = 0;
  virtual void canvasDidRequestScrolling(const QRectF& region, const QImage& first) = 0;
  virtual void canvasDidPickWindow(const DetectedWindow& window) = 0;
  virtual void canvasDidRequestDelay(CaptureMode mode, double seconds) = 0;
  virtual void canvasDidRequestStepRecording() = 0;
  virtual void canvasDidRequestPhone() = 0;
  virtual bool canvasShouldBecomeActive(ScreenshotCanvasModel& canvas) = 0;
  virtual void canvasPointerDidEnter(ScreenshotCanvasModel& canvas) = 0;
  virtual void canvasDidChangeMode(ScreenshotCanvasModel& canvas, CaptureMode mode) = 0;
  virtual void canvasNeedsLiveImage(ScreenshotCanvasModel& canvas, bool hidingOverlay) = 0;
};

}  // namespace pictavo
