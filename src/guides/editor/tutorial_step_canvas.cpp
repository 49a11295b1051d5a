#include "guides/editor/tutorial_step_canvas.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "guides/tutorial_style.h"
#include "guides/tutorial_thumbnails.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace pictavo {
namespace {

QString canvasText(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

QRectF spanned(QPointF a, QPointF b) {
  return {QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSizeF(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()))};
}

// A pill of text, for the redaction tags and the mode hint.
void drawTextPill(QPainter& painter, const QRectF& pill, double radius, const QColor& fill, const QFont& font,
                  const QColor& color, double inset, const QString& text) {
  QPainterPath path;
  path.addRoundedRect(pill, radius, radius);
  painter.fillPath(path, fill);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(pill.adjusted(inset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

TutorialStepCanvas::TutorialStepCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tutorial.canvas"));
  setMinimumSize(200, 150);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  markerColor_ = TutorialStyle::markerColors().front().color;
}

void TutorialStepCanvas::show(const TutorialStep& step, int number, const QColor& markerColor) {
  number_ = number;
  markerColor_ = markerColor;
  setStep(step);
}

void TutorialStepCanvas::clear() { setStep(std::nullopt); }

void TutorialStepCanvas::setStep(std::optional<TutorialStep> step) {
  const std::optional<TutorialStep> previous = std::exchange(step_, std::move(step));
  if (!step_ || !previous || step_->id != previous->id) selectedRedaction_.reset();
  if (!step_ || !previous || step_->imageIdentity() != previous->imageIdentity() ||
      step_->logicalSize != previous->logicalSize) {
    ++generation_;
    picture_ = QImage();
    imageKey_.clear();
  }
  if (step_) {
    setAccessibleName(canvasText("Step %d screenshot: %@", {number_, step_->title}));
    setAccessibleDescription(canvasText("Drag the marker to move it. In Redact mode, drag over sensitive areas."));
  } else {
    setAccessibleName(QString());
  }
  loadPreview();
  refreshCursor();
  update();
}

void TutorialStepCanvas::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  if (onModeChange) onModeChange(mode);
  refreshCursor();
  update();
}

// MARK: - Geometry

QRect TutorialStepCanvas::imageRect() const {
  if (!step_) return {};
  const QRectF inset = QRectF(rect()).adjusted(24, 20, -24, -20);
  const QSizeF logical = step_->logicalSize;
  if (logical.width() <= 0 || logical.height() <= 0) return {};
  // Room beside the picture for the rings of a click near its edge; while the marker is dragged, the picture keeps
  // the place it had, so that it does not move under the pointer.
  const QPointF click = (draggingMarker_ && original_ ? *original_ : *step_).clickPoint;
  const QMarginsF ring = TutorialStyle::markerOverflow(click, logical);
  const double scale = std::min({inset.width() / (logical.width() + ring.left() + ring.right()),
                                 inset.height() / (logical.height() + ring.top() + ring.bottom()), 2.0});
  const QSizeF size = logical * scale;
  const QPointF beside = QPointF(ring.left() - ring.right(), ring.top() - ring.bottom()) * (scale / 2);
  const QRectF fitted(inset.center() - QPointF(size.width(), size.height()) / 2 + beside, size);
  return QRect(QPoint(int(std::floor(fitted.left())), int(std::floor(fitted.top()))),
               QPoint(int(std::ceil(fitted.right())) - 1, int(std::ceil(fitted.bottom())) - 1));
}

double TutorialStepCanvas::viewScale() const {
  return step_ ? imageRect().width() / std::max(step_->logicalSize.width(), 1.0) : 1;
}

QPointF TutorialStepCanvas::imagePoint(QPointF view) const {
  const QRect r = imageRect();
  const double s = viewScale();
  return {(view.x() - r.left()) / s, (r.top() + r.height() - view.y()) / s};
}

QRectF TutorialStepCanvas::viewRect(const QRectF& image) const {
  const QRect r = imageRect();
  const double s = viewScale();
  return {r.left() + image.x() * s, r.top() + r.height() - (image.y() + image.height()) * s, image.width() * s,
          image.height() * s};
}

QPointF TutorialStepCanvas::markerViewPoint() const {
  return step_ ? viewRect(QRectF(step_->clickPoint, QSizeF())).topLeft() : QPointF();
}

QPointF TutorialStepCanvas::clamped(QPointF image) const {
  if (!step_) return image;
  return {std::clamp(image.x(), 0.0, step_->logicalSize.width()), std::clamp(image.y(), 0.0, step_->logicalSize.height())};
}

bool TutorialStepCanvas::hitsMarker(QPointF view) const {
  if (!step_) return false;
  const QPointF q = imagePoint(view);
  const QPointF c = step_->clickPoint;
  const double reach = std::max(TutorialStyle::markerDiameter / 2 + 6, 14 / viewScale());
  if (std::hypot(q.x() - c.x(), q.y() - c.y()) <= reach) return true;
  const QPointF badge = TutorialStyle::badgeCenter(c, true, step_->logicalSize);
  return std::hypot(q.x() - badge.x(), q.y() - badge.y()) <= TutorialStyle::badgeHeight / 2 + 4;
}

void TutorialStepCanvas::refreshCursor() {
  if (mode_ != Mode::normal) return setCursor(Qt::CrossCursor);
  unsetCursor();
}

// MARK: - Preview

void TutorialStepCanvas::loadPreview() {
  if (!step_) {
    picture_ = QImage();
    imageKey_.clear();
    return;
  }
  const double backing = window() && window()->windowHandle() ? devicePixelRatioF() : 2;
  const QRect r = imageRect();
  const double longSide = std::max(r.width(), r.height());
  if (longSide <= 0) return;
  // Decoded in steps of 256 pixels, so a small resize reuses the picture.
  const int pixels = std::max(256, int(std::ceil(backing * longSide / 256)) * 256);
  const QString key = step_->imageIdentity() + QStringLiteral("|%1x%2|%3")
                                                   .arg(step_->logicalSize.width())
                                                   .arg(step_->logicalSize.height())
                                                   .arg(pixels);
  prefetch(pixels);
  if (key == imageKey_) return;
  imageKey_ = key;
  const std::uint64_t generation = ++generation_;
  decode_.cancel();
  if (QImage cached = TutorialThumbnails::cachedImage(*step_, pixels); !cached.isNull()) {
    picture_ = std::move(cached);
    return;
  }
  // Until the picture arrives at this size a new step shows its list thumbnail, never a blank card.
  if (picture_.isNull()) picture_ = standIn(*step_);
  decode_ = TutorialThumbnails::decodeInBackground(*step_, pixels, this, [this, generation](QImage image) {
    if (generation_ != generation) return;
    picture_ = std::move(image);
    update();
  });
}

QImage TutorialStepCanvas::standIn(const TutorialStep& step) const {
  QImage thumbnail = TutorialThumbnails::cachedImage(step, TutorialThumbnails::maxPixels);
  return thumbnail.isNull() ? TutorialThumbnails::drawnImage(step, markerColor_) : thumbnail;
}

void TutorialStepCanvas::prefetch(int pixels) {
  QString key = QString::number(pixels);
  for (const TutorialStep& step : nearbySteps_) key += QLatin1Char('|') + step.imageIdentity();
  if (key == prefetchKey_) return;
  prefetchKey_ = key;
  // Steps no longer near are not decoded ahead; those still near are asked again, cheaply when done already.
  for (TutorialThumbnails::Decode& decode : prefetches_) decode.cancel();
  prefetches_.clear();
  // The decoded pictures stay in the shared cache; the result here is dropped.
  for (const TutorialStep& step : nearbySteps_) {
    if (!TutorialThumbnails::cachedImage(step, pixels).isNull()) continue;
    prefetches_.push_back(TutorialThumbnails::decodeInBackground(step, pixels, this, [](QImage) {}));
  }
}

void TutorialStepCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  loadPreview();
}

// MARK: - Drawing

void TutorialStepCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Appearance appearance = effectiveAppearance(this);
  painter.fillRect(rect(), Theme::sunkenBackground().resolve(appearance));
  loadPreview();
  if (!step_ || picture_.isNull()) return;
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const QRectF r = imageRect();
  const double s = viewScale();
  QPainterPath card;
  card.addRoundedRect(r, 6, 6);
  painter.fillPath(card, Qt::white);
  painter.save();
  painter.setClipPath(card);
  painter.drawImage(r, picture_);
  for (int i = 0; i < int(step_->redactions.size()); ++i) {
    const QRectF area = viewRect(step_->redactions[i]);
    painter.fillRect(area, TutorialStyle::redactionFill());
    if (selectedRedaction_ == i) {
      painter.setPen(QPen(Theme::accent().resolve(appearance), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(area.adjusted(-1, -1, 1, 1));
    }
  }
  if (draftRedaction_) {
    const QRectF area = viewRect(*draftRedaction_);
    QColor fill = TutorialStyle::redactionFill();
    fill.setAlphaF(fill.alphaF() * 0.7f);
    painter.fillRect(area, fill);
    QPen dashed(Theme::accent().resolve(appearance), 1.5);
    dashed.setDashPattern({5 / 1.5, 3 / 1.5});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
  }
  painter.restore();
  // Over the card's edge too: a click near it keeps its rings whole.
  painter.save();
  painter.translate(r.topLeft());
  painter.scale(s, s);
  TutorialStyle::drawMarker(painter, QPointF(step_->clickPoint.x(), step_->logicalSize.height() - step_->clickPoint.y()),
                            number_, markerColor_, true, true, step_->isRightClick, step_->logicalSize);
  painter.restore();

  // Tags and hint keep their size whatever the picture's scale.
  const QString redacted = canvasText("Redacted");
  const QFont tagFont = Theme::font(11, Theme::FontWeight::semibold);
  const double tagWidth = QFontMetricsF(tagFont).horizontalAdvance(redacted) + 12;
  for (const QRectF& redaction : step_->redactions) {
    const QRectF area = viewRect(redaction);
    QRectF pill(area.right() + 6, area.center().y() - 10, tagWidth, 20);
    if (pill.right() > r.right() - 4) pill.moveTopLeft(QPointF(area.left(), area.top() - 4 - 20));
    drawTextPill(painter, pill, 4, QColor(0xFF, 0xF0, 0xE0), tagFont, QColor(0x8A, 0x43, 0x00), 6, redacted);
  }
  if (mode_ == Mode::normal) return;
  const QString hint = mode_ == Mode::redact ? canvasText("Drag over areas to redact · Esc to finish")
                                             : canvasText("Click where the marker should go · Esc to cancel");
  const QFont hintFont = Theme::font(12, Theme::FontWeight::medium);
  const double width = QFontMetricsF(hintFont).horizontalAdvance(hint);
  const QRectF pill(width / -2.0 + this->width() / 2.0 - 14, height() - 10 - 28, width + 28, 28);
  drawTextPill(painter, pill, 14, Theme::translucent(0x212121, 0.92).resolve(appearance), hintFont,
               Theme::hudText().resolve({.dark = true}), 14, hint);
}

// MARK: - Editing

void TutorialStepCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (!step_ || event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  original_ = step_;
  const bool inPicture = QRectF(imageRect()).contains(point);
  switch (mode_) {
    case Mode::redact:
      if (inPicture) dragStart_ = clamped(imagePoint(point));
      return;
    case Mode::placeMarker: {
      if (!inPicture) return setMode(Mode::normal);
      TutorialStep placed = *step_;
      placed.clickPoint = clamped(imagePoint(point));
      setStep(placed);
      setMode(Mode::normal);
      if (onCommit) onCommit(*step_);
      return;
    }
    case Mode::normal: {
      if (hitsMarker(point)) {
        draggingMarker_ = true;
        setCursor(Qt::ClosedHandCursor);
        return;
      }
      // The topmost redaction under the point, even outside the picture's edges.
      const QPointF image = imagePoint(point);
      selectedRedaction_.reset();
      for (int i = int(step_->redactions.size()) - 1; i >= 0; --i) {
        if (step_->redactions[i].contains(image)) {
          selectedRedaction_ = i;
          break;
        }
      }
      update();
      return;
    }
  }
}

void TutorialStepCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!step_) return;
  const QPointF point = clamped(imagePoint(event->position()));
  if (draggingMarker_) {
    TutorialStep moved = *step_;
    moved.clickPoint = point;
    return setStep(moved);
  }
  if (dragStart_) {
    draftRedaction_ = spanned(*dragStart_, point);
    return update();
  }
  if (mode_ == Mode::normal) setCursor(hitsMarker(event->position()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TutorialStepCanvas::mouseReleaseEvent(QMouseEvent*) {
  if (draggingMarker_) {
    draggingMarker_ = false;
    refreshCursor();
    if (step_ && (!original_ || step_->clickPoint != original_->clickPoint) && onCommit) onCommit(*step_);
  } else if (draftRedaction_ && draftRedaction_->width() >= 4 && draftRedaction_->height() >= 4 && step_) {
    TutorialStep redacted = *step_;
    redacted.redactions.append(draftRedaction_->toAlignedRect());
    setStep(redacted);
    selectedRedaction_ = int(step_->redactions.size()) - 1;
    if (onCommit) onCommit(*step_);
  }
  dragStart_.reset();
  draftRedaction_.reset();
  original_.reset();
  update();
}

void TutorialStepCanvas::deleteSelectedRedaction() {
  if (!step_ || !selectedRedaction_ || *selectedRedaction_ < 0 || *selectedRedaction_ >= int(step_->redactions.size()))
    return;
  TutorialStep edited = *step_;
  edited.redactions.removeAt(*selectedRedaction_);
  selectedRedaction_.reset();
  setStep(edited);
  if (onCommit) onCommit(*step_);
}

void TutorialStepCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (!selectedRedaction_) return QWidget::keyPressEvent(event);
      return deleteSelectedRedaction();
    case Qt::Key_Escape:
      if (mode_ != Mode::normal) return setMode(Mode::normal);
      selectedRedaction_.reset();
      return update();
    case Qt::Key_Left:
      if (onNavigate) onNavigate(-1);
      return;
    case Qt::Key_Right:
      if (onNavigate) onNavigate(1);
      return;
    default:
      return QWidget::keyPressEvent(event);
  }
}

}  // namespace pictavo
