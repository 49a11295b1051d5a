#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace pictavo {

enum class AnnouncementPriority { low = 10, medium = 50, high = 90 };

// Asks assistive technology to read `text` out (Qt 6.4 has no announcement call: the text becomes the
// accessible description of `source` and an alert event is raised on it).
void announce(QWidget* source, const QString& text, AnnouncementPriority priority);

// Every announcement also goes to the observer while one is set.
using AnnouncementObserver = std::function<void(const QString& text, AnnouncementPriority priority)>;
void setAnnouncementObserver(AnnouncementObserver observer);

}  // namespace pictavo
