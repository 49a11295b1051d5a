#include "capture/delivery/quickpanel/quick_more_row.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pictavo {

QuickMoreRow::QuickMoreRow(QWidget* parent) : QAbstractButton(parent) {
  setIdentifier(this, QStringLiteral("quick.overflow"));
  setToolTip(L10n::localized(QStringLiteral("Open History")));
  setFocusPolicy(Qt::NoFocus);
}

void QuickMoreRow::setCount(int count) {
  count_ = count;
  setText(L10n::localized(QStringLiteral("+%d more in History"), {count}));
  setAccessibleName(text());
  update();
}

void QuickMoreRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void QuickMoreRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void QuickMoreRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool pressed = isDown();
  const ThemeColor fill = pressed ? Theme::translucent(0x2E2E2E, 0.98)
                          : hovered_ ? Theme::translucent(0x2E2E2E, 0.94)
                                     : Theme::translucent(0x212121, 0.86);
  const Appearance dark{.dark = true};
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.fillPath(path, fill.resolve(dark));
  QColor chevronColour = Theme::hudText().resolve(dark);
  chevronColour.setAlphaF(0.7);
  const auto chevron = symbolImage(QStringLiteral("chevron.right"), 10, Theme::FontWeight::semibold);
  const double chevronSpace = chevron ? chevron->size().width() + 8 : 0;
  const QFont font = Theme::font(12, Theme::FontWeight::semibold);
  const QFontMetricsF metrics(font);
  const double titleWidth = width() - 24 - chevronSpace;
  painter.setFont(font);
  painter.setPen(Theme::hudText().resolve(dark));
  painter.drawText(QRectF(12, (height() - metrics.height()) / 2, titleWidth, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text(), Qt::ElideRight, titleWidth));
  if (chevron) {
    const QSizeF s = chevron->size();
    chevron->draw(painter, QPointF(width() - 12 - s.width(), (height() - s.height()) / 2), chevronColour);
  }
}

}  // namespace pictavo
