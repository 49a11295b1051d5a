#include "foundation/widgets/layout/view_tree.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {
namespace {

void appendDescendants(const QObject* object, QList<QWidget*>& out) {
  for (QObject* child : object->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
      out.append(widget);
      appendDescendants(widget, out);
    }
  }
}

const char* const forcedDarkProperty = "pictavo.appearance.dark";
const char* const forcedContrastProperty = "pictavo.appearance.highContrast";

}  // namespace

void pinEdges(QWidget* view, QWidget* container, QMargins insets) {
  auto* box = qobject_cast<QVBoxLayout*>(container->layout());
  if (!box) {
    delete container->layout();
    box = new QVBoxLayout(container);
    box->setSpacing(0);
  }
  box->setContentsMargins(insets);
  box->addWidget(view);
}

void constrainSize(QWidget* view, std::optional<int> width, std::optional<int> height) {
  if (width) view->setFixedWidth(*width);
  if (height) view->setFixedHeight(*height);
}

QList<QWidget*> allSubviews(const QWidget* view) {
  QList<QWidget*> out;
  appendDescendants(view, out);
  return out;
}

void setIdentifier(QWidget* view, const QString& identifier) { view->setObjectName(identifier); }

Appearance effectiveAppearance(const QWidget* view) {
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (const std::optional<Appearance> forced = forcedAppearance(w)) return *forced;
  return Appearance::current();
}

std::optional<Appearance> forcedAppearance(const QWidget* view) {
  const QVariant dark = view->property(forcedDarkProperty);
  if (!dark.isValid()) return std::nullopt;
  return Appearance{.dark = dark.toBool(), .highContrast = view->property(forcedContrastProperty).toBool()};
}

void forceAppearance(QWidget* view, std::optional<Appearance> appearance) {
  view->setProperty(forcedDarkProperty, appearance ? QVariant(appearance->dark) : QVariant());
  view->setProperty(forcedContrastProperty, appearance ? QVariant(appearance->highContrast) : QVariant());
  view->update();
}

QScreen* screenUnderPointer() {
  if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
  return QGuiApplication::primaryScreen();
}

QRect placedWindowGeometry(QSize size, QSize minimum, QMargins frame, const QRect& room) {
  const QRect inner = room.marginsRemoved(frame);
  const QSize fitted = size.boundedTo(inner.size()).expandedTo(minimum);
  QRect placed(QPoint(0, 0), fitted);
  placed.moveCenter(inner.center());
  // A window larger than the room keeps its title bar on the screen.
  placed.moveLeft(std::max(placed.left(), inner.left()));
  placed.moveTop(std::max(placed.top(), inner.top()));
  return placed;
}

void placeOnScreenUnderPointer(QWidget* window) {
  if (!window || window->isVisible() || window->testAttribute(Qt::WA_Moved)) return;
  QScreen* screen = screenUnderPointer();
  if (!screen) return;
  // The desktop's frame, as it framed another of our windows; a title bar's worth before any was framed.
  QMargins frame(0, 32, 0, 0);
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible()) continue;
    if (other->windowType() != Qt::Window || other->windowFlags().testFlag(Qt::FramelessWindowHint)) continue;
    const QRect outer = other->frameGeometry();
    const QRect inner = other->geometry();
    if (outer == inner) continue;
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    break;
  }
  window->setGeometry(placedWindowGeometry(window->size(), window->minimumSize(), frame, screen->availableGeometry()));
}

}  // namespace pictavo
