#include "recording/interface/pill/recording_hud_accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace pictavo {

namespace {

constexpr const char* roleProperty = "pictavoHUDRole";
constexpr const char* valueProperty = "pictavoHUDValue";

class HUDElementAccessible : public QAccessibleWidget {
 public:
  HUDElementAccessible(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}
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

QAccessibleInterface* hudElementFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant role = object->property(roleProperty);
  if (!role.isValid()) return nullptr;
  return new HUDElementAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* view, QAccessible::Role role) {
  static const bool installed = (QAccessible::installFactory(hudElementFactory), true);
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
