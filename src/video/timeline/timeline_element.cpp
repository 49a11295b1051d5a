#include "video/timeline/timeline_element.h"

#include "foundation/l10n/l10n.h"
#include "video/timeline/video_timeline_view.h"

#include <QWidget>
#include <QWindow>

namespace pictavo {

TimelineElement::TimelineElement(VideoTimelineView* timeline, Kind kind, bool isStart)
    : timeline_(timeline), kind_(kind), isStart_(isStart) {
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
      if (timeline_ && timeline_->onToggleKey) timeline_->onToggleKey(*start);
      return true;
    case Kind::captionSegment:
      if (!index) return false;
      if (timeline_ && timeline_->onChooseCaption) timeline_->onChooseCaption(*index);
      return true;
    default:
      break;
  }
  if (!id) return false;
  if (!timeline_) return true;
  VideoTimelineView& view = *timeline_;
  const auto select = [this](const std::function<void(std::optional<QUuid>)>& callback) {
    if (callback) callback(*id);
  };
  switch (kind_) {
    case Kind::zoomSegment: select(view.onSelectZoom); break;
    case Kind::speedSegment: select(view.onSelectSpeed); break;
    case Kind::maskSegment: select(view.onSelectMask); break;
    case Kind::hideSegment: select(view.onSelectPointerHide); break;
    case Kind::cutSegment: select(view.onSelectCut); break;
    default: break;
  }
  return true;
}

bool TimelineElement::performIncrement() {
  if (kind_ == Kind::trimHandle) {
    if (timeline_) timeline_->stepTrim(isStart_, timeline_->frameStep());
    return true;
  }
  if (kind_ != Kind::speedSegment || !id) return false;
  if (timeline_) timeline_->stepSpeedRate(*id, true);
  return true;
}

bool TimelineElement::performDecrement() {
  if (kind_ == Kind::trimHandle) {
    if (timeline_) timeline_->stepTrim(isStart_, -timeline_->frameStep());
    return true;
  }
  if (kind_ != Kind::speedSegment || !id) return false;
  if (timeline_) timeline_->stepSpeedRate(*id, false);
  return true;
}

bool TimelineElement::performChangeText() {
  if (kind_ != Kind::captionSegment || !index) return false;
  if (timeline_ && timeline_->onEditCaption) timeline_->onEditCaption(*index);
  return true;
}

QWindow* TimelineElement::window() const {
  return timeline_ && timeline_->window() ? timeline_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TimelineElement::parent() const {
  return timeline_ ? QAccessible::queryAccessibleInterface(timeline_.data()) : nullptr;
}

QString TimelineElement::shownLabel() const {
  if (kind_ != Kind::captionSegment) return label;
  return timeline_ && index ? timeline_->captionElementLabel(*index) : QString();
}

QString TimelineElement::shownValue() const {
  if (kind_ != Kind::captionSegment) return value;
  return timeline_ && index ? timeline_->captionElementValue(*index) : QString();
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
  if (!timeline_) return {};
  const QRectF shown = kind_ == Kind::captionSegment && index ? timeline_->captionElementFrame(*index) : frame;
  const QRect local = shown.toAlignedRect();
  return QRect(timeline_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TimelineElement::role() const { return isSlider() ? QAccessible::Slider : QAccessible::Button; }

QAccessible::State TimelineElement::state() const {
  QAccessible::State state;
  state.invisible = !timeline_ || !timeline_->isVisible();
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
  if (kind_ == Kind::trimHandle && timeline_) return timeline_->frameStep();
  return QVariant();
}

}  // namespace pictavo
