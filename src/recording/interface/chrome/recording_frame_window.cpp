#include "recording/interface/chrome/recording_frame_window.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "recording/interface/chrome/recording_chrome_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

namespace pictavo {

RecordingFrameView::RecordingFrameView(QWidget* parent) : QWidget(parent) {
  setIdentifier(this, QStringLiteral("rec.frame"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RecordingFrameView::setPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  update();
}

void RecordingFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen(paused_ ? QColor(Theme::hudCaution()) : QColor(Theme::recordingRed()), 2);
  pen.setDashPattern({7.0 / 2, 5.0 / 2});  // in pen widths: 7 drawn, 5 gap
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

RecordingFrameWindow::RecordingFrameWindow(const QRectF& area, const std::vector<QRectF>& screens)
    : screens_(screens) {
  window_ = std::make_unique<RecordingChromeWindow>(frameFor(area, screens), HUDPanel::statusBarLevel, true);
  view_ = new RecordingFrameView(window_.get());
  view_->resize(window_->size());
  window_->setContentView(view_);
  shape();
}

RecordingFrameWindow::~RecordingFrameWindow() { close(false); }

QRectF RecordingFrameWindow::frameFor(const QRectF& area, const std::vector<QRectF>& screens) {
  const QRectF grown = area.adjusted(-3, -3, 3, 3);
  for (const QRectF& screen : screens) {
    if (screen.intersects(area)) return grown.intersected(screen);
  }
  return grown.intersected(area);
}

std::vector<QRectF> RecordingFrameWindow::screenFrames() {
  std::vector<QRectF> frames;
  for (const QScreen* screen : QGuiApplication::screens()) {
    frames.push_back(RecordingChromeWindow::modelRect(screen->geometry()));
  }
  return frames;
}

void RecordingFrameWindow::shape() {
  // The dashed band only: 1.5 inside the edge with a 2-point line, so 4 points from every edge.
  const QRect all = QRect(QPoint(), window_->size());
  window_->setMask(QRegion(all).subtracted(QRegion(all.adjusted(4, 4, -4, -4))));
}

void RecordingFrameWindow::orderFront() {
  if (window_) window_->orderFrontRegardless();
}

void RecordingFrameWindow::setArea(const QRectF& area) {
  if (!window_) return;
  window_->setFrame(frameFor(area, screens_));
  view_->resize(window_->size());
  shape();
}

void RecordingFrameWindow::setPaused(bool paused) {
  if (view_) view_->setPaused(paused);
}

bool RecordingFrameWindow::paused() const { return view_ && view_->paused(); }

std::uint32_t RecordingFrameWindow::windowNumber() const { return window_ ? window_->windowNumber() : 0; }

void RecordingFrameWindow::close(bool animated) {
  if (!window_) return;
  RecordingChromeWindow* window = window_.release();
  view_ = nullptr;
  if (!animated) {
    delete window;
    return;
  }
  auto* fade = new QPropertyAnimation(window, "windowOpacity", window);
  fade->setDuration(200);
  fade->setEndValue(0.0);
  QObject::connect(fade, &QPropertyAnimation::finished, window, &QObject::deleteLater);
  fade->start();
}

}  // namespace pictavo
