#include "foundation/widgets/accessibility/announcement.h"

#include <QAccessible>
#include <QWidget>

namespace pictavo {
namespace {

AnnouncementObserver& observer() {
  static AnnouncementObserver instance;
  return instance;
}

}  // namespace

void announce(QWidget* source, const QString& text, AnnouncementPriority priority) {
  if (observer()) observer()(text, priority);
  if (!source) return;
  source->setAccessibleDescription(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
  }
}

void setAnnouncementObserver(AnnouncementObserver newObserver) { observer() = std::move(newObserver); }

}  // namespace pictavo
