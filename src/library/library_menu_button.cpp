#include "library/library_menu_button.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "library/library_accessibility.h"
#include "mainui/action_menu.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace pictavo {
namespace {

const QFont& menuButtonFont() {
  static const QFont font = Theme::font(12.5);
  return font;
}

const std::optional<SymbolImage>& menuButtonChevron() {
  static const std::optional<SymbolImage> chevron =
      symbolImage(QStringLiteral("chevron.down"), 9, Theme::FontWeight::semibold);
  return chevron;
}

}  // namespace

LibraryMenuButton::LibraryMenuButton(QWidget* parent) : QAbstractButton(parent) {
  installLibraryAccessibility();
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
}

void LibraryMenuButton::setTitle(const QString& title) {
  setText(title);
  setAccessibleValue(this, title);
  updateGeometry();
  update();
  if (parentWidget()) parentWidget()->updateGeometry();
}

QSize LibraryMenuButton::sizeHint() const {
  const double chevron = menuButtonChevron() ? menuButtonChevron()->size().width() : 9;
  const double title = std::ceil(QFontMetricsF(menuButtonFont()).horizontalAdvance(text()));
  return {int(std::ceil(chevron + title + 5 + 20)), 30};
}

void LibraryMenuButton::showMenu() {
  QMenu* menu = menuProvider ? menuProvider() : nullptr;
  if (!menu) return;
  openMenu_ = menu;
  QPointer<LibraryMenuButton> self(this);
  connect(menu, &QMenu::aboutToHide, this, [self] {
    if (self) {
      self->setDown(false);
      self->update();
    }
  });
  connect(menu, &QObject::destroyed, this, [self] {
    if (self) self->openMenu_ = nullptr;
  });
  MainUI::popUpMenu(menu, this, mapToGlobal(QPoint(0, height() + 4)));
}

void LibraryMenuButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(event);
  setDown(true);
  update();
  showMenu();
}

void LibraryMenuButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Down) {
    showMenu();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void LibraryMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  if (isActive()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, Theme::surfaceTertiary().resolve(appearance));
  }
  const QColor ink = (isActive() ? Theme::textPrimary() : Theme::textTertiary()).resolve(appearance);
  painter.setFont(menuButtonFont());
  painter.setPen(ink);
  const QFontMetricsF metrics(menuButtonFont());
  const double titleWidth = std::ceil(metrics.horizontalAdvance(text()));
  painter.drawText(QRectF(10, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  if (const auto& chevron = menuButtonChevron()) {
    chevron->draw(painter, QPointF(titleWidth + 10 + 5, (height() - chevron->size().height()) * 0.5), ink);
  }
  if (hasFocus()) {
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    painter.setPen(QPen(Theme::accent().resolve(appearance), 2));
    painter.drawPath(ring);
  }
}

void LibraryMenuButton::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void LibraryMenuButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace pictavo
