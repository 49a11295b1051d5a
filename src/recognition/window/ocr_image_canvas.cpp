#include "recognition/window/ocr_image_canvas.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/buttons/ob_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

constexpr double insetX = 24;
constexpr double insetY = 28;
// Above this many device pixels a scrolling image is drawn straight from the source, clipped.
constexpr double directDrawPixels = 16777216;

QSizeF pointSize(const QImage& image) {
  return image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

OCRImageCanvas::OCRImageCanvas(QWidget* parent) : QWidget(parent) {
  // Before the names: the first of them makes Qt describe the canvas.
  setAccessibleRole(this, QAccessible::Graphic);
  setObjectName(QStringLiteral("ocr.canvas"));
  setAccessibleName(L10n::localized(QStringLiteral("Screenshot with recognized text blocks")));
  setAccessibleDescription(L10n::localized(QStringLiteral("Arrow keys choose a block; Space copies it")));
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void OCRImageCanvas::setImage(const QImage& image) {
  image_ = image;
  displayCache_.reset();
  scrollOffset_ = 0;
  update();
}

void OCRImageCanvas::setBlocks(std::vector<RecognizedBlock> blocks) {
  blocks_ = std::move(blocks);
  hoveredBlock_.reset();
  // Refusing focus without blocks keeps the arrow keys with the rest of the window.
  setFocusPolicy(blocks_.empty() ? Qt::NoFocus : Qt::StrongFocus);
  if (blocks_.empty() && hasFocus()) clearFocus();
  update();
}

void OCRImageCanvas::setCodes(std::vector<RecognizedCode> codes) {
  codes_ = std::move(codes);
  update();
}

void OCRImageCanvas::setSelectedBlock(std::optional<int> block) {
  const std::optional<int> old = selectedBlock_;
  selectedBlock_ = block;
  if (block && *block >= 0 && *block < int(blocks_.size()) && old != block) {
    scrollBlockIntoView(blocks_[std::size_t(*block)].box);
  }
  update();
}

void OCRImageCanvas::setHoveredBlock(std::optional<int> block) {
  if (block == hoveredBlock_) return;
  const std::optional<int> old = hoveredBlock_;
  hoveredBlock_ = block;
  for (const std::optional<int>& changed : {old, block}) {
    if (!changed || *changed < 0 || *changed >= int(blocks_.size())) continue;
    update(viewRect(blocks_[std::size_t(*changed)].box).adjusted(-6, -5, 6, 5).toAlignedRect());
  }
}

void OCRImageCanvas::setScrollOffset(double offset) {
  scrollOffset_ = offset;
  update();
}

QRectF OCRImageCanvas::visibleArea() const {
  return QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY);
}

bool OCRImageCanvas::isScrollable() const {
  const QSizeF size = pointSize(image_);
  const QRectF visible = visibleArea();
  if (size.width() <= 0 || size.height() <= 0 || visible.width() <= 0 || visible.height() <= 0) return false;
  const double fit = std::min({2.0, visible.height() / size.height(), visible.width() / size.width()});
  const double full = std::min(2.0, visible.width() / size.width());
  return size.width() * fit < 0.4 * visible.width() && size.height() * full > visible.height();
}

QRectF OCRImageCanvas::imageRect() const {
  const QSizeF size = pointSize(image_);
  if (size.width() <= 0 || size.height() <= 0) return {};
  const QRectF bounds(rect());
  const QRectF visible = visibleArea();
  if (isScrollable()) {
    const double scale = std::min(2.0, visible.width() / size.width());
    const double w = std::floor(size.width() * scale);
    const double h = std::floor(size.height() * scale);
    const double offset = std::min(scrollOffset_, std::max(0.0, h - visible.height()));
    // At offset 0 the image's top edge sits on the visible area's top edge.
    return QRectF(std::floor(bounds.center().x() - w / 2), std::floor(visible.top() - offset), w, h);
  }
  const double fit = std::min({2.0, visible.height() / size.height(), visible.width() / size.width()});
  const double w = std::floor(size.width() * fit);
  const double h = std::floor(size.height() * fit);
  return QRectF(std::floor(bounds.center().x() - w / 2), std::floor(bounds.center().y() - h / 2), w, h);
}

QRectF OCRImageCanvas::viewRect(const QRectF& box) const {
  const QRectF image = imageRect();
  // Boxes count y from the bottom; the view counts it from the top.
  return QRectF(image.left() + box.left() * image.width(), image.top() + (1 - box.bottom()) * image.height(),
                box.width() * image.width(), box.height() * image.height());
}

double OCRImageCanvas::largestOffset() const {
  if (!isScrollable()) return 0;
  return std::max(0.0, imageRect().height() - visibleArea().height());
}

double OCRImageCanvas::limitedOffset() const { return std::min(scrollOffset_, largestOffset()); }

std::optional<int> OCRImageCanvas::blockIndex(QPointF point) const {
  for (int i = int(blocks_.size()) - 1; i >= 0; --i) {
    if (viewRect(blocks_[std::size_t(i)].box).adjusted(-4, -4, 4, 4).contains(point)) return i;
  }
  return std::nullopt;
}

void OCRImageCanvas::scrollBlockIntoView(const QRectF& box) {
  if (!isScrollable()) return;
  const QRectF r = viewRect(box);
  const QRectF visible = visibleArea();
  if (r.bottom() <= visible.bottom() && r.top() >= visible.top()) return;
  const double offset = std::clamp(limitedOffset() + r.center().y() - visible.center().y(), 0.0, largestOffset());
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  update();
}

double OCRImageCanvas::backingScale() const {
  const QWindow* handle = window() ? window()->windowHandle() : nullptr;
  return handle ? handle->devicePixelRatio() : 2.0;
}

void OCRImageCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
      if (onMoveSelection) onMoveSelection(+1);
      return;
    case Qt::Key_Up:
    case Qt::Key_Left:
      if (onMoveSelection) onMoveSelection(-1);
      return;
    default: break;
  }
  // Qt reports no Caps Lock; on X11 it is the lock bit of the key's state.
  constexpr quint32 x11LockMask = 1u << 1;
  if (event->key() == Qt::Key_Space && event->text() == QStringLiteral(" ") && event->modifiers() == Qt::NoModifier &&
      !(event->nativeModifiers() & x11LockMask)) {
    if (onCopySelection) onCopySelection();
    return;
  }
  QWidget::keyPressEvent(event);
}

void OCRImageCanvas::wheelEvent(QWheelEvent* event) {
  if (!isScrollable()) return QWidget::wheelEvent(event);
  // Wheels without precise deltas move 16 points a line.
  const double delta =
      event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * 16 : double(event->pixelDelta().y());
  const double offset = std::min(std::max(0.0, limitedOffset() - delta), largestOffset());
  event->accept();
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  update();
}

void OCRImageCanvas::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<int> block = blockIndex(event->position());
  if (!block) {
    if (hoveredBlock_) {
      setHoveredBlock(std::nullopt);
      unsetCursor();
    }
    return;
  }
  if (block == hoveredBlock_) return;
  setHoveredBlock(block);
  setCursor(Qt::PointingHandCursor);
}

void OCRImageCanvas::leaveEvent(QEvent*) {
  setHoveredBlock(std::nullopt);
  unsetCursor();
}

void OCRImageCanvas::mousePressEvent(QMouseEvent* event) {
  const std::optional<int> block = blockIndex(event->position());
  if (!block) return;
  setFocus(Qt::MouseFocusReason);
  if (onSelectBlock) onSelectBlock(*block);
}

void OCRImageCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  painter.fillRect(rect(), QColor(Theme::sunkenBackground()));
  if (image_.isNull()) return;
  const QRectF paper = imageRect();
  painter.setRenderHint(QPainter::Antialiasing);
  // A soft shadow under the paper: a few widening, fading rings stand in for a blur.
  for (int ring = 1; ring <= 10; ++ring) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, 0.14 / 10));
    painter.drawRoundedRect(paper.translated(0, 6).adjusted(-ring * 2, -ring * 2, ring * 2, ring * 2), ring * 2, ring * 2);
  }
  painter.fillRect(paper, Qt::white);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  drawImage(painter, dirty);
  drawBlocks(painter, dirty);
  drawCodes(painter);
  if (isScrollable()) drawScrollIndicator(painter);
  if (hasFocus()) {
    QPainterPath ring;
    ring.addRect(paper.adjusted(-2, -2, 2, 2).intersected(QRectF(rect()).adjusted(3, 3, -3, -3)));
    drawFocusRing(painter, ring, Appearance::current());
  }
}

void OCRImageCanvas::drawImage(QPainter& painter, const QRect& dirty) {
  const QRectF target = imageRect();
  const double scale = backingScale();
  const QSize pixels(int(std::ceil(target.width() * scale)), int(std::ceil(target.height() * scale)));
  if (isScrollable() && double(pixels.width()) * pixels.height() > directDrawPixels) {
    // Only the source rows behind the dirty area are resampled.
    const QRectF clip = QRectF(dirty).intersected(QRectF(rect())).intersected(target);
    if (clip.isEmpty()) return;
    const double sx = image_.width() / target.width();
    const double sy = image_.height() / target.height();
    const QRectF source((clip.left() - target.left()) * sx, (clip.top() - target.top()) * sy, clip.width() * sx,
                        clip.height() * sy);
    painter.save();
    painter.setClipRect(clip);
    painter.drawImage(clip, image_, source);
    painter.restore();
    return;
  }
  if (!displayCache_ || displayCache_->first != pixels) {
    QImage prepared = image_;
    if (pixels.width() >= 1 && pixels.height() >= 1 &&
        double(image_.width()) * image_.height() > 4.0 * pixels.width() * pixels.height()) {
      QImage scaled = image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (!scaled.isNull()) prepared = std::move(scaled);
    }
    displayCache_ = std::pair{pixels, std::move(prepared)};
  }
  painter.drawImage(target, displayCache_->second);
}

void OCRImageCanvas::drawBlocks(QPainter& painter, const QRect& dirty) const {
  const QColor accent = Theme::accent();
  for (int i = 0; i < int(blocks_.size()); ++i) {
    const QRectF r = viewRect(blocks_[std::size_t(i)].box).adjusted(-4, -3, 4, 3);
    if (!r.intersects(QRectF(dirty))) continue;
    QBrush fill = Qt::NoBrush;
    QPen pen;
    if (selectedBlock_ == i) {
      fill = withAlpha(accent, 0.16);
      pen = QPen(QColor(Theme::accentPressed()), 2);
    } else if (hoveredBlock_ == i) {
      fill = withAlpha(accent, 0.08);
      pen = QPen(accent, 1.5);
    } else {
      pen = QPen(withAlpha(accent, 0.8), 1.5);
    }
    painter.setBrush(fill);
    painter.setPen(pen);
    painter.drawRoundedRect(r, 4, 4);
  }
}

void OCRImageCanvas::drawCodes(QPainter& painter) const {
  const QColor color(0x2F, 0x6F, 0xDB);
  const QString badge = L10n::localized(QStringLiteral("QR Code"));
  const QFont font = Theme::font(11, Theme::FontWeight::semibold);
  const QFontMetricsF metrics(font);
  for (const RecognizedCode& code : codes_) {
    const QRectF r = viewRect(code.box).adjusted(-4, -4, 4, 4);
    QPen pen(color, 2);
    pen.setDashPattern({3, 2});  // 6 on, 4 off at a width of 2
    painter.setPen(pen);
    painter.setBrush(withAlpha(color, 0.12));
    painter.drawRoundedRect(r, 6, 6);
    const QSizeF text = metrics.size(Qt::TextSingleLine, badge);
    const QRectF pill(r.left(), r.top() - 4 - 20, text.width() + 12, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(pill, 5, 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(pill.left() + 6, pill.center().y() - text.height() / 2, text.width(), text.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, badge);
  }
}

void OCRImageCanvas::drawScrollIndicator(QPainter& painter) const {
  const QRectF visible = visibleArea();
  const QRectF image = imageRect();
  const QRectF track(width() - 10, visible.top(), 4, visible.height());
  const double largest = largestOffset();
  const double progress = visible.height() < image.height() && largest > 0 ? limitedOffset() / largest : 0;
  const double fraction = image.height() > 1 ? visible.height() / image.height() : 1;
  const double thumbHeight = std::max(28.0, std::min(1.0, fraction) * track.height());
  const QRectF thumb(track.left(), track.top() + progress * (track.height() - thumbHeight), 4, thumbHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(Theme::textSecondary(), 0.45));
  painter.drawRoundedRect(thumb, 2, 2);
}

}  // namespace pictavo
