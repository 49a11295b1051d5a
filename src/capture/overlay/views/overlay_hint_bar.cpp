#include "capture/overlay/views/overlay_hint_bar.h"

#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/overlay_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/accessibility/accessible_element.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {
QFont hintTextFont() { return Theme::font(12); }
QFont hintKeyFont() { return Theme::monoFont(11, Theme::FontWeight::medium); }
}  // namespace

OverlayHintBar::OverlayHintBar(QWidget* parent) : QWidget(parent) {
  const QString hide = L10n::localized(QStringLiteral("Hide capture hints"));
  closeButton_ = new OverlayHUDButton(OverlayHUDButton::Kind::icon, QStringLiteral("xmark"), QString(), hide,
                                      QStringLiteral("overlay.hintBar.close"), this);
  forceAppearance(this, Appearance{.dark = true});
  setAccessibleRole(this, QAccessible::Grouping);
  setIdentifier(this, QStringLiteral("overlay.hintBar"));
  closeButton_->setToolTip(hide);
  closeButton_->setAnimatesStates(true);
  closeButton_->setFillRadius(14);
  connect(closeButton_, &QAbstractButton::clicked, this, [this] {
    if (onClose) onClose();
  });
}

double OverlayHintBar::itemWidth(const Item& item) const {
  switch (item.kind) {
    case Item::Kind::text: return HUDFonts::advance(hintTextFont(), item.first);
    case Item::Kind::key:
      return HUDFonts::advance(hintKeyFont(), item.first) + 10 + 5 + HUDFonts::advance(hintTextFont(), item.second);
    case Item::Kind::separator: return 3;
  }
  return 0;
}

double OverlayHintBar::preferredWidth() const {
  if (items_.empty()) return 0;
  double sum = 0;
  for (const Item& item : items_) sum += itemWidth(item);
  return sum + 14.0 * double(items_.size() - 1) + 66;
}

void OverlayHintBar::setItems(std::vector<Item> items) {
  items_ = std::move(items);
  resize(int(std::ceil(preferredWidth())), 36);
  RecordingBarStyle::applyHUDShadow(this, 18);
  closeButton_->setGeometry(width() - 32, 4, 28, 28);
  update();
  updateAccessibilityLabel();
}

void OverlayHintBar::updateAccessibilityLabel() {
  QStringList parts;
  for (const Item& item : items_) {
    if (item.kind == Item::Kind::text) parts << item.first;
    else if (item.kind == Item::Kind::key) parts << item.first + QLatin1Char(' ') + item.second;
  }
  setAccessibleName(parts.join(QStringLiteral(", ")));
}

void OverlayHintBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath fill;
  fill.addRoundedRect(bounds, 18, 18);
  painter.fillPath(fill, RecordingBarStyle::background());
  QPainterPath border;
  border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 17.5, 17.5);
  painter.strokePath(border, QPen(RecordingBarStyle::border(), 1));

  const QColor keyColor = Theme::hudText().resolve(Appearance{.dark = true});
  const double h = bounds.height();
  double x = 18;
  for (const Item& item : items_) {
    if (item.kind == Item::Kind::text) {
      HUDFonts::drawText(painter, QPointF(x, (h - HUDFonts::height(hintTextFont())) / 2), item.first, hintTextFont(),
                         OverlayStyle::hintText());
    } else if (item.kind == Item::Kind::key) {
      const double capText = HUDFonts::advance(hintKeyFont(), item.first);
      const QRectF cap(x, (h - 18) / 2, capText + 10, 18);
      QPainterPath capPath;
      capPath.addRoundedRect(cap, 5, 5);
      painter.fillPath(capPath, OverlayStyle::keyCapFill());
      HUDFonts::drawText(painter, QPointF(cap.left() + 5, cap.center().y() - HUDFonts::height(hintKeyFont()) / 2),
                         item.first, hintKeyFont(), keyColor);
      HUDFonts::drawText(painter, QPointF(cap.right() + 5, (h - HUDFonts::height(hintTextFont())) / 2), item.second,
                         hintTextFont(), OverlayStyle::hintText());
    } else {
      QPainterPath dot;
      dot.addEllipse(QRectF(x, h / 2 - 1.5, 3, 3));
      painter.fillPath(dot, OverlayStyle::separatorDot());
    }
    x += itemWidth(item) + 14;
  }
}

}  // namespace pictavo
