#include "capture/scrolling/scroll_hud_views.h"

#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "platform/x11/compositing_manager.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace pictavo {

namespace {

const QColor problemOrange(232, 137, 12);
const QColor bandBlue(47, 111, 219);
const QColor tagBlue(29, 78, 158);

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QColor hud(const ThemeColor& color) { return color.resolve({.dark = true}); }

// Width and height of `text` in `font`, wrapped within `limit`, rounded up.
QSizeF measuredText(const QString& text, const QFont& font, double limit) {
  const QFontMetricsF metrics(font);
  const double width = std::min(std::ceil(metrics.horizontalAdvance(text)), limit);
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 400), Qt::TextWordWrap, text);
  return {width, std::ceil(bounds.height())};
}

QPainterPath pillPath(const QRectF& pill, double maxRadius) {
  const double radius = std::min(pill.height() / 2, maxRadius);
  QPainterPath path;
  path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  return path;
}

void drawPill(QPainter& painter, const QRectF& pill, double maxRadius) {
  const QPainterPath path = pillPath(pill, maxRadius);
  painter.fillPath(path, RecSurfaceStyle::background());
  painter.setPen(QPen(RecordingBarStyle::border(), 1));
  painter.drawPath(path);
}

}  // namespace

bool ScrollHUDPanel::answers(const QKeyEvent& key) {
  if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

bool ScrollHUDPanel::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (onKey && !qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
      if (event->type() == QEvent::ShortcutOverride) {
        // Claims only the panel's own keys, so that they arrive as presses here; others stay shortcuts.
        if (!answers(*key)) return HUDPanel::event(event);
        event->accept();
        return true;
      }
      if (onKey(key)) return true;
    }
  }
  return HUDPanel::event(event);
}

ScrollHUDRootView::ScrollHUDRootView(QWidget* parent) : RecHUDSurface(16, {}, parent) {
  // Opaque: nothing blurs behind the panel, and the page it stands over would show its letters through a
  // translucent fill.
  apply([] {
    QColor fill = RecSurfaceStyle::raisedBackground();
    fill.setAlphaF(1);
    return fill;
  });
  setFocusPolicy(Qt::StrongFocus);
}

ScrollStatusChip::ScrollStatusChip(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QString());
}

void ScrollStatusChip::set(const QString& text, Kind kind) {
  if (text == text_ && kind == kind_) return;
  const bool resized = text != text_;
  text_ = text;
  kind_ = kind;
  setAccessibleName(text);
  if (resized) updateGeometry();
  RecordingMotion::crossFade(this, 0.16);
  update();
}

QSize ScrollStatusChip::sizeHint() const {
  const QFontMetricsF metrics(Theme::font(12, Theme::FontWeight::semibold));
  return {int(std::ceil(metrics.horizontalAdvance(text_))) + 29, 22};
}

void ScrollStatusChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = hud(kind_ == Kind::neutral  ? Theme::hudTextSecondary()
                            : kind_ == Kind::active ? Theme::hudAccent()
                                                    : Theme::hudCaution());
  QPainterPath chip;
  chip.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(chip, hud(kind_ == Kind::warning ? Theme::hudCautionFill() : Theme::hudFill()));
  const QRectF dot(8, height() / 2.0 - 3.5, 7, 7);
  painter.setPen(Qt::NoPen);
  if (kind_ == Kind::active) {
    painter.setBrush(withAlpha(hud(Theme::hudAccent()), 0.3));
    painter.drawEllipse(dot.adjusted(-3, -3, 3, 3));
  }
  painter.setBrush(colour);
  painter.drawEllipse(dot);
  painter.setPen(colour);
  painter.setFont(Theme::font(12, Theme::FontWeight::semibold));
  painter.drawText(QRectF(21, 0, width() - 21, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

ScrollMaskView::ScrollMaskView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

QRectF ScrollMaskView::sizePillRect() const {
  const QFont font = Theme::monoFont(12);
  const QString text = L10n::localized(QStringLiteral("%@ · per frame"), {Format::pixelSize(QSizeF(framePixels))});
  const QSizeF size = measuredText(text, font, std::max(width() - region.left() - 24, 60.0));
  const double height = std::max(size.height() + 14, 26.0);
  // Above the area when there is room, else inside it under its top edge.
  const double bottom = region.top() - 24 >= 34 ? region.top() - 8 : region.top() + 34;
  return {region.left(), bottom - height, size.width() + 24, height};
}

QString ScrollMaskView::hintText() const {
  const bool sideways = axis == ScrollAxis::horizontal;
  if (hint == Hint::addFrame) {
    return L10n::localized(sideways ? QStringLiteral("Scroll right. Each stop adds a frame.")
                                    : QStringLiteral("Scroll down. Each stop adds a frame."));
  }
  return L10n::localized(sideways ? QStringLiteral("Scrolling right") : QStringLiteral("Scrolling down"));
}

std::optional<QRectF> ScrollMaskView::hintPillRect() const {
  if (!hint) return std::nullopt;
  double symbolRoom = 0;
  if (hint == Hint::scrolling) {
    if (auto symbol = symbolImage(axis == ScrollAxis::horizontal ? QStringLiteral("arrow.right") : QStringLiteral("arrow.down"),
                                  12, Theme::FontWeight::bold)) {
      symbolRoom = symbol->size().width() + 8;
    }
  }
  const QSizeF text = measuredText(hintText(), Theme::font(12), std::max(region.width() - 48 - symbolRoom, 60.0));
  const double height = std::max(text.height() + 14, 30.0);
  const double width = 24 + symbolRoom + text.width();
  double bottom = region.bottom() - 16;
  if (axis == ScrollAxis::vertical && footerHeight >= 4) bottom -= footerHeight;
  return QRectF(region.center().x() - width / 2, bottom - height, width, height);
}

std::vector<std::pair<QRectF, QString>> ScrollMaskView::bands() const {
  std::vector<std::pair<QRectF, QString>> result;
  const bool vertical = axis == ScrollAxis::vertical;
  if (headerHeight >= 4) {
    result.emplace_back(vertical ? QRectF(region.left(), region.top(), region.width(), headerHeight)
                                 : QRectF(region.left(), region.top(), headerHeight, region.height()),
                        L10n::localized(vertical ? QStringLiteral("Fixed header · kept once")
                                                 : QStringLiteral("Fixed left column · kept once")));
  }
  if (footerHeight >= 4) {
    result.emplace_back(vertical ? QRectF(region.left(), region.bottom() - footerHeight, region.width(), footerHeight)
                                 : QRectF(region.right() - footerHeight, region.top(), footerHeight, region.height()),
                        L10n::localized(vertical ? QStringLiteral("Fixed footer · kept once")
                                                 : QStringLiteral("Fixed right column · kept once")));
  }
  return result;
}

QFont ScrollMaskView::tagLabelFont() { return Theme::font(11, Theme::FontWeight::semibold); }

QRectF ScrollMaskView::tagRect(const QRectF& band, const QString& label, bool leading) const {
  const double textWidth = QFontMetricsF(tagLabelFont()).horizontalAdvance(label);
  QPointF origin;
  if (axis != ScrollAxis::vertical && leading) origin = {band.left() + 8, band.center().y() - 26};
  else if (axis != ScrollAxis::vertical) origin = {band.right() - textWidth - 24, band.center().y() + 4};
  else origin = {band.right() - textWidth - 28, band.center().y() - 11};
  return {origin, QSizeF(textWidth + 16, 22)};
}

QRegion ScrollMaskView::solidParts() const {
  const auto covered = [](const QPainterPath& path) {
    QRegion shape;
    for (const QPolygonF& part : path.toFillPolygons()) shape += QRegion(part.toPolygon());
    return shape;
  };
  // The edge's two-point pen lies just outside the area.
  QRegion parts = QRegion(region.adjusted(-2, -2, 2, 2).toAlignedRect()) - QRegion(region.toRect());
  parts += covered(pillPath(sizePillRect(), 7));
  if (const auto hintPill = hintPillRect()) parts += covered(pillPath(*hintPill, 15));
  const auto drawn = bands();
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    QPainterPath tag;
    tag.addRoundedRect(tagRect(drawn[i].first, drawn[i].second, i == 0 && headerHeight >= 4), 6, 6);
    parts += covered(tag);
  }
  return parts;
}

void ScrollMaskView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath dim;
  dim.addRect(QRectF(rect()));
  QPainterPath clear;
  clear.addRect(region);
  if (!panelFrame.isEmpty()) clear.addRoundedRect(panelFrame, 16, 16);
  painter.fillPath(dim.subtracted(clear), QColor(0, 0, 0, 115));
  painter.setPen(QPen(problem ? problemOrange : hud(Theme::accent()), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(region.adjusted(-1, -1, 1, 1));

  const QFont tagFont = tagLabelFont();
  const bool vertical = axis == ScrollAxis::vertical;
  const auto drawn = bands();
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const auto& [band, label] = drawn[i];
    const bool leading = i == 0 && headerHeight >= 4;
    painter.save();
    painter.setClipRect(band);
    painter.fillRect(band, withAlpha(bandBlue, 0.04));
    painter.setPen(QPen(withAlpha(bandBlue, 0.09), 8));
    for (double x = band.left() - band.height(); x < band.right(); x += 16) {
      painter.drawLine(QPointF(x, band.bottom()), QPointF(x + band.height(), band.top()));
    }
    // The edge that faces the scrolling content.
    const QRectF edge = vertical ? (leading ? QRectF(band.left(), band.bottom() - 2, band.width(), 2)
                                            : QRectF(band.left(), band.top(), band.width(), 2))
                                 : (leading ? QRectF(band.right() - 2, band.top(), 2, band.height())
                                            : QRectF(band.left(), band.top(), 2, band.height()));
    painter.fillRect(edge, withAlpha(bandBlue, 0.6));
    painter.restore();
    const QRectF tag = tagRect(band, label, leading);
    QPainterPath tagPath;
    tagPath.addRoundedRect(tag, 6, 6);
    painter.fillPath(tagPath, tagBlue);
    painter.setPen(Qt::white);
    painter.setFont(tagFont);
    painter.drawText(tag.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
  }

  const QRectF sizePill = sizePillRect();
  drawPill(painter, sizePill, 7);
  painter.setPen(hud(Theme::hudText()));
  painter.setFont(Theme::monoFont(12));
  painter.drawText(sizePill.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   L10n::localized(QStringLiteral("%@ · per frame"), {Format::pixelSize(QSizeF(framePixels))}));

  if (const auto hintPill = hintPillRect()) {
    drawPill(painter, *hintPill, 15);
    double x = hintPill->left() + 12;
    if (hint == Hint::scrolling) {
      if (auto symbol = symbolImage(vertical ? QStringLiteral("arrow.down") : QStringLiteral("arrow.right"), 12,
                                    Theme::FontWeight::bold)) {
        symbol->draw(painter, QPointF(x, hintPill->center().y() - symbol->size().height() / 2), hud(Theme::hudAccent()));
        x += symbol->size().width() + 8;
      }
    }
    painter.setPen(hud(Theme::hudText()));
    painter.setFont(Theme::font(12));
    painter.drawText(QRectF(x, hintPill->top(), hintPill->right() - 12 - x, hintPill->height()),
                     Qt::AlignCenter | Qt::TextWordWrap, hintText());
  }
}

ScrollMaskWindow::ScrollMaskWindow(ScrollMaskView* maskView)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput),
      maskView_(maskView) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("scroll.mask"));
  maskView_->setParent(this);
  pinEdges(maskView_, this);
}

void ScrollMaskWindow::show(const QRectF& screenFrame, const QRectF& region, QSize framePixels) {
  setGeometry(screenFrame.toAlignedRect());
  if (maskView_->region != region || maskView_->framePixels != framePixels) {
    maskView_->region = region;
    maskView_->framePixels = framePixels;
    maskView_->update();
  }
  refreshShape();
  QWidget::show();
  raise();
}

void ScrollMaskWindow::refreshShape() {
  if (!x11::seeThroughShowsBlack()) return clearMask();
  setMask(maskView_->solidParts());
}

void ScrollPreviewView::clear() {
  thumbnail = QImage();
  bottoms.clear();
  warningFrame.reset();
  update();
}

QRectF ScrollPreviewView::imageRect() const {
  if (thumbnail.isNull()) return {};
  const double scale = std::min(width() / double(thumbnail.width()), height() / double(thumbnail.height()));
  const QSizeF drawn(thumbnail.width() * scale, thumbnail.height() * scale);
  if (axis == ScrollAxis::vertical) return {(width() - drawn.width()) / 2, 0, drawn.width(), drawn.height()};
  return {0, (height() - drawn.height()) / 2, drawn.width(), drawn.height()};
}

void ScrollPreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(card, Qt::white);
  if (thumbnail.isNull()) return;
  painter.setClipPath(card);
  const QRectF image = imageRect();
  painter.drawImage(image, thumbnail);
  const bool vertical = axis == ScrollAxis::vertical;
  const double length = vertical ? image.height() : image.width();
  const auto at = [&](int pixel) { return length * pixel / std::max(imageHeight, 1); };
  for (std::size_t i = 0; i < bottoms.size(); ++i) {
    const double from = at(i == 0 ? 0 : bottoms[i - 1]);
    const double to = at(bottoms[i]);
    const QRectF segment = vertical ? QRectF(image.left(), image.top() + from, image.width(), to - from)
                                    : QRectF(image.left() + from, image.top(), to - from, image.height());
    const auto farEdge = [&](double inset) {
      return vertical ? QLineF(segment.left(), segment.bottom() - inset, segment.right(), segment.bottom() - inset)
                      : QLineF(segment.right() - inset, segment.top(), segment.right() - inset, segment.bottom());
    };
    const bool last = i + 1 == bottoms.size();
    if (warningFrame == int(i) + 1) {
      painter.fillRect(segment, withAlpha(problemOrange, 0.14));
      painter.setPen(QPen(problemOrange, 2));
      painter.drawLine(farEdge(1));
    } else if (!last) {
      QPen dashed(QColor(159, 159, 159), 1);
      dashed.setDashPattern({3, 2});
      painter.setPen(dashed);
      painter.drawLine(farEdge(0));
    } else if (!warningFrame) {
      painter.setPen(QPen(hud(Theme::accent()), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(segment.adjusted(1, 1, -1, -1));
    }
  }
}

ScrollFrameListView::ScrollFrameListView(QWidget* parent) : QWidget(parent) {
  setAccessibleName(L10n::localized(QStringLiteral("Frames")));
  resize(198, 30);
}

void ScrollFrameListView::setRows(std::vector<Row> rows) {
  if (rows == rows_) return;
  rows_ = std::move(rows);
  const QWidget* container = parentWidget();
  resize(container ? container->width() : width(), contentHeight(rows_.size()));
  update();
  fitAndScrollToEnd();
  QStringList spoken;
  for (const Row& row : rows_) spoken << row.title + QLatin1Char(' ') + row.detail;
  setAccessibleDescription(spoken.join(QStringLiteral(", ")));
}

void ScrollFrameListView::fitAndScrollToEnd() {
  QWidget* clip = parentWidget();
  if (clip && clip->width() > 0 && std::abs(clip->width() - width()) > 0.5) resize(clip->width(), height());
  for (QWidget* w = clip; w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      break;
    }
  }
}

void ScrollFrameListView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const QRectF box(0, double(i) * 34, width(), 30);
    const bool warning = row.style == Row::Style::warning;
    const bool active = row.style == Row::Style::active;
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, hud(warning ? Theme::hudCautionFill() : active ? Theme::hudAccentFill() : Theme::hudFill()));
    const QColor title = hud(warning ? Theme::hudCaution() : active ? Theme::hudAccent() : Theme::hudText());
    const QColor detail = hud(warning ? Theme::hudCaution() : active ? Theme::hudAccent() : Theme::hudTextSecondary());
    const QFont detailFont = row.mono ? Theme::monoFont(12, warning ? Theme::FontWeight::bold : Theme::FontWeight::regular)
                                      : Theme::font(12, warning ? Theme::FontWeight::bold : Theme::FontWeight::regular);
    const double detailWidth = QFontMetricsF(detailFont).horizontalAdvance(row.detail);
    painter.setFont(detailFont);
    painter.setPen(detail);
    painter.drawText(QRectF(box.right() - 8 - detailWidth - 1, box.top(), detailWidth + 1, box.height()),
                     Qt::AlignRight | Qt::AlignVCenter, row.detail);
    const QFont titleFont = Theme::font(12);
    const double titleWidth = std::max(box.width() - 24 - detailWidth, 0.0);
    painter.setFont(titleFont);
    painter.setPen(title);
    painter.drawText(QRectF(8, box.top(), titleWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(row.title, Qt::ElideRight, titleWidth));
  }
}

}  // namespace pictavo
