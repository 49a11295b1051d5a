#pragma once

#include "video/timeline/timeline_element.h"

#include <QPoint>
#include <QRectF>
#include <QString>
#include <QUuid>

class QWidget;

namespace pictavo {

// What the timeline's accessibility side reads of a timeline and asks of it: the elements that describe it, a
// caption line's texts and frame (worked out when asked), and the steps behind the elements' actions. The group
// and its elements know the timeline through this only.
class TimelineAccessibilityHost {
 public:
  virtual ~TimelineAccessibilityHost() = default;

  // The timeline as drawn: the elements' window, coordinates and visibility, and how long they act.
  virtual QWidget* timelineWidget() = 0;

  virtual int accessibilityChildCount() = 0;
  virtual TimelineElement* accessibilityChild(int index) = 0;
  virtual int accessibilityIndexOf(const TimelineElement* element) = 0;
  virtual TimelineElement* accessibilityChildAt(QPoint global) = 0;
  virtual QString captionElementLabel(int index) const = 0;
  virtual QString captionElementValue(int index) const = 0;
  virtual QRectF captionElementFrame(int index) const = 0;

  // An element pressed: its segment selected, a keystroke card shown or hidden, a caption line chosen or edited.
  virtual void selectSegment(TimelineElement::Kind kind, const QUuid& id) = 0;
  virtual void toggleKey(double cardStart) = 0;
  virtual void chooseCaption(int index) = 0;
  virtual void editCaption(int index) = 0;
  virtual void stepTrim(bool isStart, double by) = 0;
  virtual void stepSpeedRate(const QUuid& id, bool up) = 0;
  virtual double frameStep() const = 0;
};

}  // namespace pictavo
