#include "foundation/widgets/accessibility/accessible_element.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
using AccessibleActions = std::shared_ptr<const std::vector<pictavo::AccessibleAction>>;
using SliderValue = std::shared_ptr<const std::function<double(int)>>;
}  // namespace
Q_DECLARE_METATYPE(AccessibleActions)
Q_DECLARE_METATYPE(SliderValue)

namespace pictavo {

namespace {

constexpr const char* roleProperty = "pictavoElementRole";
constexpr const char* valueProperty = "pictavoElementValue";
constexpr const char* numberProperty = "pictavoElementNumber";
constexpr const char* actionsProperty = "pictavoElementActions";
constexpr const char* hiddenProperty = "pictavoElementHidden";
constexpr const char* sliderValueProperty = "pictavoElementSliderValue";

bool isElement(const QObject* object) { return object && object->property(roleProperty).isValid(); }

class SingleElementAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  SingleElementAccessible(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property(valueProperty).toString();
    return QAccessibleWidget::text(t);
  }
  // A progress indicator also gives its value as a number of 0 to 100; a slider its own position and range,
  // which a screen reader can move, beside the value text it reads.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && (role() == QAccessible::ProgressBar || slider()))
      return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override {
    if (const QAbstractSlider* s = slider()) return valueAt(s->value());
    return widget()->property(numberProperty).toDouble();
  }
  void setCurrentValue(const QVariant& value) override {
    QAbstractSlider* s = slider();
    if (!s) return;
    // The position whose value is nearest: the scale may be a curve, so each position is asked.
    const double wanted = value.toDouble();
    int nearest = s->minimum();
    for (int p = s->minimum(); p <= s->maximum(); ++p)
      if (std::abs(valueAt(p) - wanted) < std::abs(valueAt(nearest) - wanted)) nearest = p;
    s->setValue(nearest);
  }
  QVariant maximumValue() const override { return slider() ? QVariant(valueAt(slider()->maximum())) : QVariant(100.0); }
  QVariant minimumValue() const override { return slider() ? QVariant(valueAt(slider()->minimum())) : QVariant(0.0); }
  QVariant minimumStepSize() const override {
    const QAbstractSlider* s = slider();
    if (!s) return 1.0;
    return std::abs(valueAt(s->minimum() + s->singleStep()) - valueAt(s->minimum()));
  }
  int childCount() const override { return int(parts().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto kept = parts();
    return index >= 0 && index < int(kept.size()) ? kept[std::size_t(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* part) const override {
    const auto kept = parts();
    const auto found = std::find(kept.begin(), kept.end(), part);
    return found == kept.end() ? -1 : int(found - kept.begin());
  }

  QStringList actionNames() const override {
    const auto actions = this->actions();
    return actions ? accessibleActionNames(*actions) : QStringList();
  }
  void doAction(const QString& name) override {
    if (const auto actions = this->actions()) performAccessibleAction(widget(), *actions, name);
  }

 private:
  QAbstractSlider* slider() const {
    return role() == QAccessible::Slider ? qobject_cast<QAbstractSlider*>(widget()) : nullptr;
  }
  AccessibleActions actions() const { return widget()->property(actionsProperty).value<AccessibleActions>(); }
  double valueAt(int position) const {
    const SliderValue scale = widget()->property(sliderValueProperty).value<SliderValue>();
    return scale && *scale ? (*scale)(position) : double(position);
  }

  // A container (tool bar, pop-up menu, popover, group, tab group) holds its parts; any other element only the parts that
  // are elements themselves and the fields typed into (a text being written on a picture).
  std::vector<QAccessibleInterface*> parts() const {
    const QAccessible::Role own = role();
    const bool holdsAll = own == QAccessible::ToolBar || own == QAccessible::PopupMenu || own == QAccessible::Dialog ||
                          own == QAccessible::Grouping || own == QAccessible::PageTabList;
    std::vector<QAccessibleInterface*> kept;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
      QAccessibleInterface* part = QAccessibleWidget::child(i);
      if (!part || part->object()->property(hiddenProperty).toBool()) continue;
      if (holdsAll || isElement(part->object()) || part->role() == QAccessible::EditableText) kept.push_back(part);
    }
    return kept;
  }
};

// A decoration: neither read nor holding anything a screen reader could reach.
class HiddenAccessible : public QAccessibleWidget {
 public:
  explicit HiddenAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State hidden = QAccessibleWidget::state();
    hidden.invisible = true;
    hidden.focusable = false;
    return hidden;
  }
  QString text(QAccessible::Text) const override { return {}; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* singleElementFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (object->property(hiddenProperty).toBool()) return new HiddenAccessible(static_cast<QWidget*>(object));
  const QVariant role = object->property(roleProperty);
  if (!role.isValid()) return nullptr;
  return new SingleElementAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

void installFactory() {
  static const bool installed = (QAccessible::installFactory(singleElementFactory), true);
  (void)installed;
}

// Qt makes and keeps a view's interface as soon as anything about it changes (setting its name does), so one made
// before the view was marked is dropped and made again as marked.
void forgetInterface(QWidget* view) {
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void setAccessibleRole(QWidget* view, QAccessible::Role role) {
  installFactory();
  if (view->property(roleProperty) == QVariant(int(role))) return;
  view->setProperty(roleProperty, int(role));
  forgetInterface(view);
}

void setAccessibilityHidden(QWidget* view) {
  installFactory();
  view->setProperty(hiddenProperty, true);
  forgetInterface(view);
}

void setAccessibleValue(QWidget* view, const QString& value) {
  if (view->property(valueProperty).toString() == value) return;
  view->setProperty(valueProperty, value);
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(view, value);
    QAccessible::updateAccessibility(&event);
  }
}

void setAccessibleSliderValue(QAbstractSlider* slider, std::function<double(int position)> value) {
  slider->setProperty(sliderValueProperty, QVariant::fromValue(SliderValue(std::make_shared<const std::function<double(int)>>(std::move(value)))));
  setAccessibleRole(slider, QAccessible::Slider);
}

void setAccessibleProgress(QWidget* view, double percent, const QString& text) {
  view->setProperty(numberProperty, percent);
  setAccessibleValue(view, text);
}

QString accessibleValue(const QWidget* view) { return view->property(valueProperty).toString(); }

QStringList accessibleActionNames(const std::vector<AccessibleAction>& actions) {
  QStringList names;
  for (const AccessibleAction& action : actions) names << action.name;
  return names;
}

bool performAccessibleAction(QWidget* view, const std::vector<AccessibleAction>& actions, const QString& name) {
  const auto found = std::ranges::find_if(
      actions, [&](const AccessibleAction& action) { return action.name == name && action.perform; });
  if (found == actions.end()) return false;
  QTimer::singleShot(0, view, [view = QPointer<QWidget>(view), perform = found->perform] {
    if (view) perform();
  });
  return true;
}

void setAccessibleActions(QWidget* view, std::vector<AccessibleAction> actions) {
  view->setProperty(actionsProperty,
                    QVariant::fromValue(AccessibleActions(std::make_shared<const std::vector<AccessibleAction>>(std::move(actions)))));
}

}  // namespace pictavo
