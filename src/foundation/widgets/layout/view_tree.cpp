#include "foundation/widgets/layout/view_tree.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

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

void setIdentifier(QWidget* view, const QString& identifier) {
  view->setObjectName(identifier);
  view->setAccessibleName(identifier);
}

Appearance effectiveAppearance(const QWidget* view) {
  for (const QWidget* w = view; w; w = w->parentWidget()) {
    const QVariant dark = w->property(forcedDarkProperty);
    if (dark.isValid()) return Appearance{.dark = dark.toBool(), .highContrast = w->property(forcedContrastProperty).toBool()};
  }
  return Appearance::current();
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

}  // namespace pictavo
