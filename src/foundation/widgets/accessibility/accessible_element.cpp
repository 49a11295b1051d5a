#include "foundation/widgets/accessibility/accessible_element.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace pictavo {

namespace {

constexpr const char* roleProperty = "pictavoElementRole";
constexpr const char* valueProperty = "pictavoElementValue";
constexpr const char* numberProperty = "pictavoElementNumber";

class SingleElementAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  SingleElementAccessible(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property(valueProperty).toString();
    return QAccessibleWidget::text(t);
  }
  // A progress indicator also gives its value as a number of 0 to 100.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && role() == QAccessible::ProgressBar)
      return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return widget()->property(numberProperty).toDouble(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 1.0; }
  // A tool bar holds its buttons and a group its parts; any other element is read as one thing, not as its parts.
  bool holdsParts() const { return role() == QAccessible::ToolBar || role() == QAccessible::Grouping; }
  int childCount() const override { return holdsParts() ? QAccessibleWidget::childCount() : 0; }
  QAccessibleInterface* child(int index) const override { return holdsParts() ? QAccessibleWidget::child(index) : nullptr; }
};

QAccessibleInterface* singleElementFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant role = object->property(roleProperty);
  if (!role.isValid()) return nullptr;
  return new SingleElementAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* view, QAccessible::Role role) {
  static const bool installed = (QAccessible::installFactory(singleElementFactory), true);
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

void setAccessibleProgress(QWidget* view, double percent, const QString& text) {
  view->setProperty(numberProperty, percent);
  setAccessibleValue(view, text);
}

QString accessibleValue(const QWidget* view) { return view->property(valueProperty).toString(); }

}  // namespace pictavo
