#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

#include <cstdint>
#include <memory>
#include <vector>

namespace pictavo {

class RecordingChromeWindow;

// The dashed line around the recorded area: recording red while recording, caution orange while paused.
// Clicks fall through it.
class RecordingFrameView : public QWidget {
 public:
  explicit RecordingFrameView(QWidget* parent = nullptr);
  bool paused() const { return paused_; }
  void setPaused(bool paused);
  // The dashed rectangle inside `size`; the window's shape is drawn with it too.
  static void drawDashes(QPainter& painter, const QColor& color, const QSize& size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool paused_ = false;
};

// The frame's window over the recorded area. Only the band it draws is shaped in, so the area stays visible
// without a compositing manager; it is left out of the capture by its window number.
class RecordingFrameWindow {
 public:
  // `screens`: the screens' frames in model points, in the platform's order.
  RecordingFrameWindow(const QRectF& area, const std::vector<QRectF>& screens);
  ~RecordingFrameWindow();
  RecordingFrameWindow(const RecordingFrameWindow&) = delete;
  RecordingFrameWindow& operator=(const RecordingFrameWindow&) = delete;

  // The area grown by 3 points, cut to the first screen it meets (to itself when it meets none).
  static QRectF frameFor(const QRectF& area, const std::vector<QRectF>& screens);
  // The screens of the application, in model points.
  static std::vector<QRectF> screenFrames();

  void orderFront();
  void setArea(const QRectF& area);
  void setPaused(bool paused);
  bool paused() const;
  // Fades out (under a compositing manager) and goes.
  void close(bool animated);

  RecordingChromeWindow* window() const { return window_.get(); }
  RecordingFrameView* view() const { return view_; }
  std::uint32_t windowNumber() const;

 private:
  void shape();

  std::unique_ptr<RecordingChromeWindow> window_;
  RecordingFrameView* view_ = nullptr;
  std::vector<QRectF> screens_;
};

}  // namespace pictavo
