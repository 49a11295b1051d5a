#include "mainui/pressable_view.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainui/action_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace pictavo::MainUI {
namespace {

constexpr const char* checkedProperty = "pictavoAccessibleChecked";

// Screen readers' press and show-menu reach the view through this interface.
class PressableAccessible : public QAccessibleWidget {
 public:
  explicit PressableAccessible(PressableView* view) : QAccessibleWidget(view, QAccessible::Button) {}

  QAccessible::Role role() const override {
    auto* view = static_cast<PressableView*>(widget());
    const QVariant role = view->property("pictavoAccessibleRole");
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Button;
  }
  // A view that reads as a radio button or a check box says whether it is chosen.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QVariant checked = widget()->property(checkedProperty);
    if (checked.isValid()) {
      state.checkable = true;
      state.checked = checked.toBool();
    }
    return state;
  }
  QStringList actionNames() const override { return accessibleActionNames(actions()); }
  void doAction(const QString& name) override { performAccessibleAction(widget(), actions(), name); }

 private:
  // Press, show-menu, then the view's own, each run on the next turn.
  std::vector<AccessibleAction> actions() const {
    auto* view = static_cast<PressableView*>(widget());
    std::vector<AccessibleAction> all{{QAccessibleActionInterface::pressAction(), [view] { view->activate(); }},
                                      {QAccessibleActionInterface::showMenuAction(), [view] { view->showMenu(); }}};
    all.insert(all.end(), view->accessibilityActions.begin(), view->accessibilityActions.end());
    return all;
  }
};

QAccessibleInterface* pressableAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("pictavo::MainUI::PressableView") && object && object->isWidgetType()) {
    return new PressableAccessible(static_cast<PressableView*>(object));
  }
  return nullptr;
}

void installPressableAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(pressableAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

PressableView::PressableView(QWidget* parent) : QWidget(parent) {
  installPressableAccessibility();
  setFocusPolicy(Qt::StrongFocus);
}

void PressableView::setAccessibleChecked(bool checked) {
  const QVariant before = property(checkedProperty);
  setProperty(checkedProperty, checked);
  if (before.isValid() && before.toBool() == checked) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void PressableView::setFocusRadius(double radius) {
  focusRadius_ = radius;
  update();
}

void PressableView::updateFocusPolicy() {
  setFocusPolicy(acceptsFirstResponder() ? Qt::StrongFocus : Qt::NoFocus);
  if (!acceptsFirstResponder() && hasFocus()) clearFocus();
}

QMenu* PressableView::menuForEvent(QPoint) { return nullptr; }

bool PressableView::showMenu() {
  if (!window() || !window()->isVisible()) return false;
  const QPoint centre = rect().center();
  QMenu* menu = menuForEvent(centre);
  if (!menu) return false;
  popUp(menu, centre);
  return true;
}

QPainterPath PressableView::focusRingPath() const {
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), focusRadius_, focusRadius_);
  return path;
}

void PressableView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (!event->isAutoRepeat() || event->key() != Qt::Key_Space) activate();
      event->accept();
      return;
    default: QWidget::keyPressEvent(event);
  }
}

void PressableView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = menuForEvent(event->pos());
  if (!menu) {
    event->ignore();
    return;
  }
  popUp(menu, event->pos());
}

void PressableView::popUp(QMenu* menu, QPoint localPoint) {
  popUpMenu(menu, this, mapToGlobal(localPoint));
}

void PressableView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void PressableView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void PressableView::paintFocusRing(QPainter& painter) const {
  if (!hasFocus()) return;
  QColor ring = Theme::accent().resolve(effectiveAppearance(this));
  ring.setAlphaF(0.6);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ring, 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(focusRingPath());
  painter.restore();
}

}  // namespace pictavo::MainUI
