// The timeline's accessibility elements, kept in step with its fields, and the steps behind their actions.
#include "video/timeline/video_timeline_view.h"

#include "foundation/l10n/l10n.h"
#include "video/timeline/timeline_element.h"
#include "video/timeline/video_editor_format.h"

#include <QAccessible>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using ElementKind = TimelineElement::Kind;

QString rangeText(double start, double end) {
  return VideoEditorFormat::time(start, 1) + QStringLiteral(" – ") + VideoEditorFormat::time(end, 1);
}

QString selectedSuffix(bool selected) {
  return selected ? QStringLiteral(", ") + L10n::localized(QStringLiteral("Selected")) : QString();
}

bool matches(const std::optional<QUuid>& selected, const QUuid& id) { return selected && *selected == id; }

// Fresh elements when the count of a kind changed (none made yet where `lazily`, as caption lines' are); the same
// objects, re-keyed by position, when it did not.
void reconcileElements(VideoTimelineView* view, std::vector<TimelineElement*>& elements, std::size_t count,
                       ElementKind kind, bool lazily = false) {
  if (elements.size() == count) return;
  for (TimelineElement* element : elements)
    if (element) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
  elements.assign(count, nullptr);
  if (!lazily) {
    for (TimelineElement*& element : elements) {
      element = new TimelineElement(view, kind);
      QAccessible::registerAccessibleInterface(element);
    }
  }
  // Screen readers read the children again.
  if (QAccessible::isActive()) {
    QAccessibleEvent reorder(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

}  // namespace

TimelineElement* VideoTimelineView::trimElement(bool isStart) {
  TimelineElement*& element = isStart ? startElement_ : endElement_;
  if (!element) {
    element = new TimelineElement(this, ElementKind::trimHandle, isStart);
    QAccessible::registerAccessibleInterface(element);
  }
  return element;
}

std::vector<std::vector<TimelineElement*>*> VideoTimelineView::shownElementLists() {
  std::vector<std::vector<TimelineElement*>*> lists = {&zoomElements_, &speedElements_};
  if (isLaneShown(OptionalLane::masks)) lists.push_back(&maskElements_);
  // Elements of a hidden lane would have no height: they are left out, as masks are.
  if (isLaneShown(OptionalLane::pointer)) lists.push_back(&hideElements_);
  if (isLaneShown(OptionalLane::keys)) lists.push_back(&keyElements_);
  if (isLaneShown(OptionalLane::captions)) lists.push_back(&captionElements_);
  lists.push_back(&cutElements_);
  return lists;
}

int VideoTimelineView::accessibilityChildCount() {
  if (!(duration_ > 0)) return 0;
  std::size_t count = 2;
  for (const auto* list : shownElementLists()) count += list->size();
  return int(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

TimelineElement* VideoTimelineView::accessibilityChild(int index) {
  if (!(duration_ > 0) || index < 0) return nullptr;
  if (index < 2) return trimElement(index == 0);
  auto position = std::size_t(index - 2);
  for (auto* list : shownElementLists()) {
    if (position >= list->size()) {
      position -= list->size();
      continue;
    }
    TimelineElement*& element = (*list)[position];
    if (!element) {
      element = new TimelineElement(this, ElementKind::captionSegment);
      element->index = int(position);
      QAccessible::registerAccessibleInterface(element);
    }
    return element;
  }
  return nullptr;
}

int VideoTimelineView::accessibilityIndexOf(const TimelineElement* element) {
  if (!element || !(duration_ > 0)) return -1;
  if (element == startElement_) return 0;
  if (element == endElement_) return 1;
  std::size_t offset = 2;
  for (const auto* list : shownElementLists()) {
    if (list == &captionElements_) {
      // A caption line's element knows its place.
      if (element->index && std::size_t(*element->index) < list->size() && (*list)[std::size_t(*element->index)] == element)
        return int(offset + std::size_t(*element->index));
    } else if (const auto found = std::ranges::find(*list, element); found != list->end()) {
      return int(offset + std::size_t(found - list->begin()));
    }
    offset += list->size();
  }
  return -1;
}

TimelineElement* VideoTimelineView::accessibilityChildAt(QPoint global) {
  if (!(duration_ > 0)) return nullptr;
  for (bool isStart : {true, false})
    if (TimelineElement* handle = trimElement(isStart); handle->rect().contains(global)) return handle;
  const QPointF local = mapFromGlobal(QPointF(global));
  int offset = 2;
  for (const auto* list : shownElementLists()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const bool hit = list == &captionElements_ ? captionElementFrame(int(i)).toAlignedRect().contains(local.toPoint())
                                                  : (*list)[i]->rect().contains(global);
      if (hit) return accessibilityChild(offset + int(i));
    }
    offset += int(list->size());
  }
  return nullptr;
}

std::vector<TimelineElement*> VideoTimelineView::accessibilityChildren() {
  std::vector<TimelineElement*> children;
  const int count = accessibilityChildCount();
  for (int i = 0; i < count; ++i) children.push_back(accessibilityChild(i));
  return children;
}

QString VideoTimelineView::captionElementLabel(int index) const {
  if (index < 0 || std::size_t(index) >= captionLines().size()) return {};
  return L10n::localized(QStringLiteral("Caption: %@"), {captionText(std::size_t(index))});
}

QString VideoTimelineView::captionElementValue(int index) const {
  if (index < 0 || std::size_t(index) >= captionLines().size()) return {};
  const CaptionLine& line = captionLines()[std::size_t(index)];
  return rangeText(line.start, line.end);
}

QRectF VideoTimelineView::captionElementFrame(int index) const {
  if (index < 0 || std::size_t(index) >= captionLines().size()) return {};
  const CaptionLine& line = captionLines()[std::size_t(index)];
  const QRectF lane = laneRect(OptionalLane::captions);
  const double x0 = xForTime(line.start);
  return QRectF(x0, lane.top() + 2, std::max(xForTime(line.end) - x0, 2.0), lane.height() - 4);
}

void VideoTimelineView::refreshAccessibilityElements() {
  if (!(duration_ > 0)) return;
  const QRectF area = lanesArea();
  for (TimelineElement* handle : {trimElement(true), trimElement(false)}) {
    const double time = handle->isStart() ? start_ : end_;
    handle->value = VideoEditorFormat::time(time, 1);
    handle->number = time;
    handle->maximum = duration_;
    const double x = xForTime(time);
    handle->frame = QRectF(handle->isStart() ? x - 12 : x, area.top(), 12, area.height());
  }
  const auto inset = [this](double start, double end, const QRectF& lane, double minWidth = 2) {
    const double x0 = xForTime(start);
    return QRectF(x0, lane.top() + 2, std::max(xForTime(end) - x0, minWidth), lane.height() - 4);
  };

  reconcileElements(this, zoomElements_, zooms_.size(), ElementKind::zoomSegment);
  for (std::size_t i = 0; i < zooms_.size(); ++i) {
    const VideoZoom& zoom = zooms_[i];
    TimelineElement& e = *zoomElements_[i];
    e.id = zoom.id;
    e.label = L10n::localized(QStringLiteral("Zoom %@"), {VideoEditorFormat::rate(zoom.scale)});
    e.value = rangeText(zoom.start, zoom.end) + selectedSuffix(matches(selectedZoom_, zoom.id));
    e.frame = inset(zoom.start, zoom.end, bandRect(zoomBand));
  }
  reconcileElements(this, cutElements_, cuts_.size(), ElementKind::cutSegment);
  for (std::size_t i = 0; i < cuts_.size(); ++i) {
    const VideoCut& cut = cuts_[i];
    TimelineElement& e = *cutElements_[i];
    e.id = cut.id;
    e.value = rangeText(cut.start, cut.end) + selectedSuffix(matches(selectedCut_, cut.id));
    const double x0 = xForTime(cut.start);
    e.frame = QRectF(x0, filmstripBand.y, std::max(xForTime(cut.end) - x0, 2.0), filmstripBand.height);
  }
  reconcileElements(this, speedElements_, speeds_.size(), ElementKind::speedSegment);
  for (std::size_t i = 0; i < speeds_.size(); ++i) {
    const VideoSpeed& speed = speeds_[i];
    TimelineElement& e = *speedElements_[i];
    e.id = speed.id;
    e.label = L10n::localized(QStringLiteral("Speed-Up %@"), {VideoEditorFormat::rate(speed.rate)});
    e.value = VideoEditorFormat::rate(speed.rate) + QStringLiteral(", ") + rangeText(speed.start, speed.end) +
              selectedSuffix(matches(selectedSpeed_, speed.id));
    e.number = speed.rate;
    e.minimum = VideoSpeed::rateChoices[0];
    e.maximum = std::end(VideoSpeed::rateChoices)[-1];
    e.frame = inset(speed.start, speed.end, bandRect(speedBand));
  }
  reconcileElements(this, maskElements_, masks_.size(), ElementKind::maskSegment);
  for (std::size_t i = 0; i < masks_.size(); ++i) {
    const VideoMask& mask = masks_[i];
    TimelineElement& e = *maskElements_[i];
    e.id = mask.id;
    e.label = L10n::localized(QStringLiteral("Mask: %@"), {title(mask.kind)});
    e.value = rangeText(mask.start, mask.end) + selectedSuffix(matches(selectedMask_, mask.id));
    e.frame = maskFrame(mask);
  }
  reconcileElements(this, hideElements_, pointerHides_.size(), ElementKind::hideSegment);
  for (std::size_t i = 0; i < pointerHides_.size(); ++i) {
    const VideoPointerHide& hide = pointerHides_[i];
    TimelineElement& e = *hideElements_[i];
    e.id = hide.id;
    e.value = rangeText(hide.start, hide.end) + selectedSuffix(matches(selectedPointerHide_, hide.id));
    e.frame = inset(hide.start, hide.end, laneRect(OptionalLane::pointer));
  }
  reconcileElements(this, keyElements_, keyCards_.size(), ElementKind::keySegment);
  for (std::size_t i = 0; i < keyCards_.size(); ++i) {
    const VideoKeyCard& card = keyCards_[i];
    TimelineElement& e = *keyElements_[i];
    const bool hidden = isKeyCardHidden(hiddenKeys_, card.start);
    e.start = card.start;
    e.label = L10n::localized(QStringLiteral("Keys: %@"), {card.text()});
    e.value = VideoEditorFormat::time(card.start, 1) +
              (hidden ? QStringLiteral(", ") + L10n::localized(QStringLiteral("Hidden")) : QString());
    e.help = L10n::localized(hidden ? QStringLiteral("Shows these keys in the video again")
                                    : QStringLiteral("Leaves these keys out of the video"));
    e.frame = inset(card.start, card.end, laneRect(OptionalLane::keys), 6);
  }
  reconcileElements(this, captionElements_, captionLines().size(), ElementKind::captionSegment, true);
}

void VideoTimelineView::stepTrim(bool isStart, double by) {
  if (!onTrim) return;
  const double minimum = std::min(duration_, 0.1);
  if (isStart) {
    double s = start_ + by;
    if (!(s >= 0)) s = 0;
    onTrim(std::min(s, end_ - minimum), end_, true, TrimHandle::start);
  } else {
    double e = std::min(end_ + by, duration_);
    if (e <= start_ + minimum) e = start_ + minimum;
    onTrim(start_, e, true, TrimHandle::end);
  }
}

void VideoTimelineView::stepSpeedRate(const QUuid& id, bool up) {
  const auto speed = std::ranges::find(speeds_, id, &VideoSpeed::id);
  if (speed == speeds_.end()) return;
  const double r = speed->rate;
  std::optional<double> next;
  if (up) {
    for (double rate : VideoSpeed::rateChoices)
      if (rate > r + 0.001) {
        next = rate;
        break;
      }
  } else {
    for (auto rate = std::rbegin(VideoSpeed::rateChoices); rate != std::rend(VideoSpeed::rateChoices); ++rate)
      if (*rate < r - 0.001) {
        next = *rate;
        break;
      }
  }
  if (next && onSpeedRate) onSpeedRate(id, *next);
}

void VideoTimelineView::selectSegment(TimelineElement::Kind kind, const QUuid& id) {
  const auto select = [&id](const std::function<void(std::optional<QUuid>)>& callback) {
    if (callback) callback(id);
  };
  switch (kind) {
    case ElementKind::zoomSegment: select(onSelectZoom); break;
    case ElementKind::speedSegment: select(onSelectSpeed); break;
    case ElementKind::maskSegment: select(onSelectMask); break;
    case ElementKind::hideSegment: select(onSelectPointerHide); break;
    case ElementKind::cutSegment: select(onSelectCut); break;
    default: break;
  }
}

void VideoTimelineView::toggleKey(double cardStart) {
  if (onToggleKey) onToggleKey(cardStart);
}

void VideoTimelineView::chooseCaption(int index) {
  if (onChooseCaption) onChooseCaption(index);
}

void VideoTimelineView::editCaption(int index) {
  if (onEditCaption) onEditCaption(index);
}

}  // namespace pictavo
