#pragma once

// Small shareable-content fixtures for the capture engine's tests.

#include "capture/engine/content_filter.h"
#include "capture/engine/shareable_content.h"

#include <ostream>
#include "platform/x11/window_levels.h"

#include <initializer_list>

namespace pictavo::testcontent {

inline ShareableContent::Window window(std::uint32_t id, std::optional<std::int32_t> pid, int layer = 0,
                                       QRectF frame = QRectF(0, 0, 400, 300), QString title = QStringLiteral("w")) {
  ShareableContent::Window w;
  w.windowID = id;
  w.ownerPID = pid;
  w.layer = layer;
  w.frame = frame;
  w.title = title;
  w.isOnScreen = true;
  return w;
}

inline ShareableContent content(std::initializer_list<ShareableContent::Window> windows,
                                std::initializer_list<ShareableContent::Application> applications) {
  ShareableContent c;
  c.displays.push_back({1, QRectF(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), 1.0});
  c.windows = windows;
  c.applications = applications;
  return c;
}

inline ShareableContent::Application app(std::int32_t pid, bool desktopShell = false, bool notificationShell = false) {
  return {pid, QStringLiteral("app%1").arg(pid), desktopShell, notificationShell};
}

}  // namespace pictavo::testcontent

namespace pictavo {

inline void PrintTo(const ContentFilter& filter, std::ostream* out) {
  *out << "{kind " << int(filter.kind) << ", display " << filter.displayID << ", apps [";
  for (auto pid : filter.applications) *out << pid << " ";
  *out << "], windows [";
  for (auto id : filter.windows) *out << id << " ";
  *out << "], window " << filter.windowID << "}";
}

}  // namespace pictavo
