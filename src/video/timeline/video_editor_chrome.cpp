#include "video/timeline/video_editor_chrome.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "video/timeline/video_editor_style.h"

#include <QKeyEvent>
#include <QPainter>

namespace pictavo {

using VideoEditorStyle::dark;

VideoEditorRootView::VideoEditorRootView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void VideoEditorRootView::keyPressEvent(QKeyEvent* event) {
  if (onKey && onKey(event)) return;
  QWidget::keyPressEvent(event);
}

void VideoEditorRootView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), VideoEditorStyle::background()); }

VideoEditorPane::VideoEditorPane(const QColor& fill, bool bottomLine, bool leadingLine, bool topLine, QWidget* parent)
    : QWidget(parent), fill_(fill), bottomLine_(bottomLine), leadingLine_(leadingLine), topLine_(topLine) {}

void VideoEditorPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fill_);
  const QColor line = dark(Theme::separator());
  if (bottomLine_) painter.fillRect(QRectF(0, height() - 1, width(), 1), line);
  if (topLine_) painter.fillRect(QRectF(0, 0, width(), 1), line);
  if (leadingLine_) painter.fillRect(QRectF(0, 0, 1, height()), line);
}

VideoEditorDivider::VideoEditorDivider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VideoEditorDivider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), dark(Theme::separator())); }

VideoPlayButton::VideoPlayButton(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(36, 36);
  setFocusPolicy(Qt::StrongFocus);
}

void VideoPlayButton::setPlaying(bool playing) {
  isPlaying_ = playing;
  update();
}

void VideoPlayButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double alpha = !isEnabled() ? 0.35 : isDown() ? 0.75 : 1.0;
  const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(VideoEditorStyle::withAlpha(RecordingBarStyle::text(), alpha));
  painter.drawEllipse(disc);
  if (const auto symbol = symbolImage(isPlaying_ ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 13,
                                      Theme::FontWeight::bold)) {
    const QSizeF size = symbol->size();
    QPointF topLeft = QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2);
    if (!isPlaying_) topLeft.rx() += 1;
    symbol->draw(painter, topLeft, VideoEditorStyle::background());
  }
  // The focus ring follows the disc.
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark(Theme::accent()), 2));
    painter.drawEllipse(disc);
  }
}

}  // namespace pictavo
