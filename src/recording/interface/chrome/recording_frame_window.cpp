#include "recording/interface/chrome/recording_frame_window.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/recording_screen_points.h"

#include <QBitmap>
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

void RecordingFrameView::drawDashes(QPainter& painter, const QColor& color, const QSize& size) {
  QPen pen(color, 2);
  pen.setDashPattern({7.0 / 2, 5.0 / 2});  // in pen widths: 7 drawn, 5 gap
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(QPointF(), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5));
}

void RecordingFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawDashes(painter, paused_ ? QColor(Theme::hudCaution()) : QColor(Theme::recordingRed()), size());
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
    frames.push_back(RecordingScreenPoints::toModel(screen->geometry()));
  }
  return frames;
}

void RecordingFrameWindow::shape() {
  // Only the dashes themselves: a gap shaped in would be black without a compositing manager.
  QBitmap mask(window_->size());
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  RecordingFrameView::drawDashes(painter, Qt::color1, window_->size());
  painter.end();
  window_->setMask(mask);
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
  deleteByApplicationEnd(window);
  auto* fade = new QPropertyAnimation(window, "windowOpacity", window);
  fade->setDuration(200);
  fade->setEndValue(0.0);
  QObject::connect(fade, &QPropertyAnimation::finished, window, &QObject::deleteLater);
  fade->start();
}

}  // namespace pictavo
