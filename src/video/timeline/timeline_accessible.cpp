// The timeline described to assistive technology: one group with an element per trim handle, segment, keystroke
// card and caption line, whose actions call the same callbacks as the pointer.
#include "video/timeline/timeline_accessible.h"

#include "video/timeline/timeline_accessibility_host.h"

#include <QAccessibleWidget>

namespace pictavo {
namespace {

class TimelineAccessible : public QAccessibleWidget {
 public:
  TimelineAccessible(QWidget* widget, TimelineAccessibilityHost* host)
      : QAccessibleWidget(widget, QAccessible::Grouping), host_(host) {}

  int childCount() const override { return host_->accessibilityChildCount(); }
  QAccessibleInterface* child(int index) const override { return host_->accessibilityChild(index); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return host_->accessibilityIndexOf(static_cast<const TimelineElement*>(child));
  }
  QAccessibleInterface* childAt(int x, int y) const override { return host_->accessibilityChildAt({x, y}); }

 private:
  // Qt's accessibility cache drops the interface with its widget, which is the host.
  TimelineAccessibilityHost* host_;
};

QAccessibleInterface* timelineAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (auto* host = dynamic_cast<TimelineAccessibilityHost*>(object); widget && host)
    return new TimelineAccessible(widget, host);
  return nullptr;
}

}  // namespace

void installTimelineAccessibility() {
  static const bool installed = (QAccessible::installFactory(timelineAccessibleFactory), true);
  (void)installed;
}

}  // namespace pictavo
