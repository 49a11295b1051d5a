#include "foundation/widgets/accessibility/accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace pictavo {

namespace {

constexpr const char* roleProperty = "pictavoAccessibleRole";
constexpr const char* valueProperty = "pictavoAccessibleValue";

class OneElementAccessible : public QAccessibleWidget {
 public:
  OneElementAccessible(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property(valueProperty).toString();
    return QAccessibleWidget::text(t);
  }
  // A tool bar holds its buttons; any other element is read as one thing, not as its parts.
  int childCount() const override { return role() == QAccessible::ToolBar ? QAccessibleWidget::childCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    return role() == QAccessible::ToolBar ? QAccessibleWidget::child(index) : nullptr;
  }
};

QAccessibleInterface* oneElementFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant role = object->property(roleProperty);
  if (!role.isValid()) return nullptr;
  return new OneElementAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* view, QAccessible::Role role) {
  static const bool installed = (QAccessible::installFactory(oneElementFactory), true);
  (void)installed;
  view->setProperty(roleProperty, int(role));
}

void setAccessibleValue(QWidget* view, const QString& value) {
  if (view->property(valueProperty).toString() == value) return;
  view->setProperty(valueProperty, value);
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(view, value);
    QAccessible::updateAccessibility(&event);
  }
}

QString accessibleValue(const QWidget* view) { return view->property(valueProperty).toString(); }

}  // namespace pictavo
