#include "foundation/widgets/status/status_views.h"

#include "foundation/widgets/accessibility/accessible_element.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_view.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {



QSizeF measured(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

}  // namespace

// Chip

Chip::Colors Chip::colors(Kind kind, const Appearance& a) {
  switch (kind) {
    case Kind::neutral: return {Theme::fillSecondary().resolve(a), Theme::textSecondary().resolve(a)};
    case Kind::info: return {Theme::infoSoft().resolve(a), Theme::infoText().resolve(a)};
    case Kind::warning: return {Theme::warningTint().resolve(a), Theme::warningText().resolve(a)};
    case Kind::success: return {Theme::successTint().resolve(a), Theme::successText().resolve(a)};
    case Kind::danger: return {Theme::dangerTint().resolve(a), Theme::dangerText().resolve(a)};
    case Kind::hud: return {Theme::hudFill().resolve(a), Theme::hudTextSecondary().resolve(a)};
    case Kind::hudSuccess: return {QColor(35, 56, 43), Theme::hudSuccessText().resolve(a)};
    case Kind::hudWarning: return {Theme::hudCautionFill().resolve(a), Theme::hudCaution().resolve(a)};
  }
  return {Theme::fillSecondary().resolve(a), Theme::textSecondary().resolve(a)};
}

Chip::Chip(const QString& text, Kind kind, double size, QWidget* parent) : QWidget(parent), text_(text), kind_(kind) {
  setFont(Theme::font(size, Theme::FontWeight::semibold));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
  setAccessibleRole(this, QAccessible::StaticText);
}

void Chip::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

QSize Chip::sizeHint() const {
  const QSizeF text = measured(font(), text_);
  return {int(std::ceil(text.width())) + 18, int(std::ceil(text.height())) + 6};
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Colors c = colors(kind_, effectiveAppearance(this));
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(path, c.fill);
  painter.setPen(c.text);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

// KeyCapView

KeyCapView::KeyCapView(const QString& text, Style style, bool large, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), large_(large) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
  setAccessibleRole(this, QAccessible::StaticText);
}

QFont KeyCapView::capFont() const {
  return large_ ? Theme::font(12, Theme::FontWeight::semibold) : Theme::font(11.5, Theme::FontWeight::medium);
}

QSize KeyCapView::sizeHint() const {
  const double textWidth = QFontMetricsF(capFont()).horizontalAdvance(text_);
  return {std::max(22, int(std::ceil(textWidth + (large_ ? 16 : 14)))), large_ ? 22 : 20};
}

void KeyCapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance a = effectiveAppearance(this);
  QColor fill;
  QColor text;
  switch (style_) {
    case Style::window: fill = Theme::surfaceTertiary().resolve(a); text = Theme::textTertiary().resolve(a); break;
    case Style::hud: fill = Theme::hudFill().resolve(a); text = Theme::hudTextSecondary().resolve(a); break;
    case Style::onBrand: fill = Theme::accentPressed().resolve(a); text = Theme::white().resolve(a); break;
  }
  const double radius = large_ ? 6 : 5;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(path, fill);
  painter.setPen(text);
  painter.setFont(capFont());
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

// IconTile

IconTile::IconTile(const QString& symbol, ThemeColor fill, ThemeColor tint, int side, double radius, double symbolSize,
                   QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius), icon_(new SymbolView(this)) {
  setFixedSize(side, side);
  // The control around the tile carries the name.
  setAccessibilityHidden(this);
  icon_->setSymbol(symbolImage(symbol, symbolSize, Theme::FontWeight::medium));
  icon_->setTint(tint);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(icon_, 0, Qt::AlignCenter);
}

void IconTile::setTint(const ThemeColor& tint) { icon_->setTint(tint); }

void IconTile::setFill(const ThemeColor& fill) {
  fill_ = fill;
  update();
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(path, fill_.resolve(effectiveAppearance(this)));
}

// FocusReportingSearchField

void FocusReportingSearchField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (onFocus) onFocus(true);
}

void FocusReportingSearchField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (onFocus) onFocus(false);
}

// SearchBox

SearchBox::SearchBox(const QString& placeholder, const std::optional<QString>& shortcut, int height, double fontSize,
                     QWidget* parent)
    : QWidget(parent), field_(new FocusReportingSearchField), radius_(height < 40 ? 9 : 11) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const QFont font = Theme::font(fontSize, Theme::FontWeight::regular);
  field_->setFrame(false);
  field_->setFont(font);
  field_->setPlaceholderText(placeholder);
  field_->setAccessibleName(placeholder);
  field_->setToolTip(placeholder);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  field_->setFill(ThemeColor::fixed(Qt::transparent));
  QPointer<SearchBox> weakBox(this);
  field_->onFocus = [weakBox](bool focused) {
    if (!weakBox) return;
    weakBox->focused_ = focused;
    weakBox->update();
  };

  auto* icon = new SymbolView;
  icon->setSymbol(symbolImage(QStringLiteral("magnifyingglass"), fontSize + 1, Theme::FontWeight::medium));
  icon->setTint(Theme::textTertiary());
  setAccessibilityHidden(icon);
  const int iconInset = height < 40 ? 10 : 14;

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(iconInset, 0, shortcut ? 10 : 6, 0);
  row->setSpacing(6);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addWidget(field_, 1, Qt::AlignVCenter);
  int trailing = 6;
  if (shortcut) {
    auto* cap = new KeyCapView(*shortcut);
    setAccessibilityHidden(cap);
    row->addWidget(cap, 0, Qt::AlignVCenter);
    trailing = cap->sizeHint().width() + 16;
  }
  const double placeholderWidth = QFontMetricsF(font).horizontalAdvance(placeholder);
  preferredWidth_ = int(std::ceil(placeholderWidth + icon->sizeHint().width() + iconInset + 6 + 28 + trailing));
}

void SearchBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance a = effectiveAppearance(this);
  const double width = focused_ ? 2 : 1;
  QPainterPath outer;
  outer.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(outer, Theme::surface().resolve(a));
  QPainterPath inner;
  inner.addRoundedRect(QRectF(rect()).adjusted(width, width, -width, -width), radius_ - width, radius_ - width);
  painter.fillPath(outer.subtracted(inner), (focused_ ? Theme::accentAdaptive() : Theme::border()).resolve(a));
}

void SearchBox::mousePressEvent(QMouseEvent*) { field_->setFocus(Qt::MouseFocusReason); }

// ThumbnailView

ThumbnailView::ThumbnailView(double cornerRadius, QWidget* parent) : QWidget(parent), radius_(cornerRadius) {
  setAccessibleRole(this, QAccessible::Graphic);
}

void ThumbnailView::setImage(const QImage& image) {
  image_ = image;
  setAccessibilityText(accessibilityText_);
  update();
}

void ThumbnailView::setAccessibilityText(const std::optional<QString>& text) {
  accessibilityText_ = text;
  setAccessibleName(text.value_or(QString()));
}

void ThumbnailView::setFitsInside(bool fits) {
  fitsInside_ = fits;
  update();
}

void ThumbnailView::setShowsBorder(bool shows) {
  showsBorder_ = shows;
  update();
}

QRectF ThumbnailView::imageRect(const QRectF& bounds) const {
  if (image_.isNull() || bounds.isEmpty()) return {};
  const QSizeF size = QSizeF(image_.size()).scaled(bounds.size(), fitsInside_ ? Qt::KeepAspectRatio
                                                                             : Qt::KeepAspectRatioByExpanding);
  return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                size.height());
}

void ThumbnailView::paintEvent(QPaintEvent*) {
  if (rect().isEmpty()) return;
  // Grids repaint their tiles on every scroll step, hover and selection: the scaled picture under its rounded
  // clip is drawn once and copied after.
  const Appearance a = effectiveAppearance(this);
  const QColor fill = Theme::fillSecondary().resolve(a);
  const QColor edge = Theme::separator().resolve(a);
  const BakeKey key{image_.isNull() ? 0 : image_.cacheKey(), size(), devicePixelRatioF(), fill.rgba(), edge.rgba(),
                    fitsInside_, showsBorder_};
  if (bakedFor_ != key) {
    baked_ = bake(fill, edge, key.scale);
    bakedFor_ = key;
  }
  QPainter(this).drawImage(QPointF(0, 0), baked_);
}

QImage ThumbnailView::bake(const QColor& fill, const QColor& edge, qreal scale) const {
  QImage baked(size() * scale, QImage::Format_ARGB32_Premultiplied);
  baked.setDevicePixelRatio(scale);
  baked.fill(Qt::transparent);
  QPainter painter(&baked);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(tile, fill);
  if (!image_.isNull()) {
    painter.save();
    painter.setClipPath(tile);
    painter.drawImage(imageRect(QRectF(rect())), image_);
    painter.restore();
  }
  if (showsBorder_) {
    // A one-point ring along the edge, stroked: subtracting one rounded path from another cost more per tile
    // than drawing its picture.
    QPainterPath ring;
    const double radius = std::max(radius_ - 0.5, 0.0);
    ring.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.strokePath(ring, QPen(edge, 1));
  }
  return baked;
}

// EmptyStateView

EmptyStateView::EmptyStateView(const QString& symbol, const QString& title, const QString& message,
                               const std::optional<QString>& actionTitle, bool framed, QWidget* parent)
    : QWidget(parent), framed_(framed), messageWidth_(framed ? 390 : 320) {
  IconTile* tile = framed ? new IconTile(symbol, Theme::accentSoft(), Theme::accentText(), 64, 18, 28)
                          : new IconTile(symbol, Theme::fillSecondary(), Theme::textSecondary(), 48, 12, 22);
  Label* titleLabel = framed ? makeLabel(title, 18, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold)
                             : makeLabel(title, 14, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
  messageLabel_ = framed ? makeLabel(message, 13.5, Theme::textTertiary(), 4)
                         : makeLabel(message, 12, Theme::textSecondary(), 4);
  messageLabel_->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  messageLabel_->setPreferredMaxLayoutWidth(messageWidth_);

  StackView* stack = vStack({tile, titleLabel, messageLabel_}, framed ? 14 : 10, StackView::Alignment::center);
  if (framed) stack->setCustomSpacing(14 + 8, titleLabel);
  if (actionTitle) {
    actionButton_ = new OBButton(*actionTitle, OBButton::Style::primary,
                                 framed ? OBButton::Size::large : OBButton::Size::regular);
    stack->addArrangedView(actionButton_);
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->addStretch(1);
  outer->addWidget(stack, 0, Qt::AlignHCenter);
  outer->addStretch(1);
}

void EmptyStateView::paintEvent(QPaintEvent*) {
  if (!framed_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(Theme::border().resolve(effectiveAppearance(this)), 1.5);
  pen.setDashPattern({6 / 1.5, 4 / 1.5});
  painter.setPen(pen);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}

}  // namespace pictavo
