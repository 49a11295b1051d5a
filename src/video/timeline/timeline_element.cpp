#include "video/timeline/timeline_element.h"

#include "foundation/l10n/l10n.h"
#include "video/timeline/timeline_accessibility_host.h"

#include <QWidget>
#include <QWindow>

namespace pictavo {

TimelineElement::TimelineElement(TimelineAccessibilityHost* timeline, Kind kind, bool isStart)
    : timeline_(timeline), widget_(timeline->timelineWidget()), kind_(kind), isStart_(isStart) {
  if (kind == Kind::trimHandle)
    label = L10n::localized(isStart ? QStringLiteral("Trim Start") : QStringLiteral("Trim End"));
  else if (kind == Kind::cutSegment)
    label = L10n::localized(QStringLiteral("Cut [video]"));
  else if (kind == Kind::hideSegment)
    label = L10n::localized(QStringLiteral("Pointer Hidden"));
}

QString TimelineElement::changeTextAction() { return L10n::localized(QStringLiteral("Change Text…")); }

bool TimelineElement::performPress() {
  switch (kind_) {
    case Kind::trimHandle:
      return false;
    case Kind::keySegment:
      if (!start) return false;
      if (TimelineAccessibilityHost* host = timeline()) host->toggleKey(*start);
      return true;
    case Kind::captionSegment:
      if (!index) return false;
      if (TimelineAccessibilityHost* host = timeline()) host->chooseCaption(*index);
      return true;
    default:
      break;
  }
  if (!id) return false;
  if (TimelineAccessibilityHost* host = timeline()) host->selectSegment(kind_, *id);
  return true;
}

bool TimelineElement::performIncrement() {
  if (kind_ == Kind::trimHandle) {
    if (TimelineAccessibilityHost* host = timeline()) host->stepTrim(isStart_, host->frameStep());
    return true;
  }
  if (kind_ != Kind::speedSegment || !id) return false;
  if (TimelineAccessibilityHost* host = timeline()) host->stepSpeedRate(*id, true);
  return true;
}

bool TimelineElement::performDecrement() {
  if (kind_ == Kind::trimHandle) {
    if (TimelineAccessibilityHost* host = timeline()) host->stepTrim(isStart_, -host->frameStep());
    return true;
  }
  if (kind_ != Kind::speedSegment || !id) return false;
  if (TimelineAccessibilityHost* host = timeline()) host->stepSpeedRate(*id, false);
  return true;
}

bool TimelineElement::performChangeText() {
  if (kind_ != Kind::captionSegment || !index) return false;
  if (TimelineAccessibilityHost* host = timeline()) host->editCaption(*index);
  return true;
}

QWindow* TimelineElement::window() const {
  return widget_ && widget_->window() ? widget_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TimelineElement::parent() const {
  return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
}

QString TimelineElement::shownLabel() const {
  if (kind_ != Kind::captionSegment) return label;
  return timeline() && index ? timeline()->captionElementLabel(*index) : QString();
}

QString TimelineElement::shownValue() const {
  if (kind_ != Kind::captionSegment) return value;
  return timeline() && index ? timeline()->captionElementValue(*index) : QString();
}

QString TimelineElement::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name: return shownLabel();
    case QAccessible::Value: return shownValue();
    // Screen readers read the description: the help where there is one, else the value.
    case QAccessible::Description: return help.isEmpty() ? shownValue() : help;
    case QAccessible::Help: return help;
    default: return {};
  }
}

QRect TimelineElement::rect() const {
  if (!timeline()) return {};
  const QRectF shown = kind_ == Kind::captionSegment && index ? timeline()->captionElementFrame(*index) : frame;
  const QRect local = shown.toAlignedRect();
  return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TimelineElement::role() const { return isSlider() ? QAccessible::Slider : QAccessible::Button; }

QAccessible::State TimelineElement::state() const {
  QAccessible::State state;
  state.invisible = !widget_ || !widget_->isVisible();
  return state;
}

void* TimelineElement::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  if (type == QAccessible::ValueInterface && isSlider()) return static_cast<QAccessibleValueInterface*>(this);
  return nullptr;
}

QStringList TimelineElement::actionNames() const {
  switch (kind_) {
    case Kind::trimHandle: return {increaseAction(), decreaseAction()};
    case Kind::speedSegment: return {pressAction(), increaseAction(), decreaseAction()};
    case Kind::captionSegment: return {pressAction(), changeTextAction()};
    default: return {pressAction()};
  }
}

void TimelineElement::doAction(const QString& name) {
  if (name == pressAction())
    performPress();
  else if (name == increaseAction())
    performIncrement();
  else if (name == decreaseAction())
    performDecrement();
  else if (name == changeTextAction())
    performChangeText();
}

QVariant TimelineElement::minimumStepSize() const {
  if (kind_ == Kind::trimHandle && timeline()) return timeline()->frameStep();
  return QVariant();
}

}  // namespace pictavo
