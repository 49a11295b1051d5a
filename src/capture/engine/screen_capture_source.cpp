#include "capture/engine/screen_capture_source.h"

#include "capture/engine/screen_geometry.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/window_levels.h"

#include <algorithm>

namespace pictavo {

bool ScreenCaptureSource::isDesktopWindow(std::optional<DesktopOwner> owner, int layer,
                                          const std::optional<QString>& title) {
  if (!owner) return false;
  switch (*owner) {
    case DesktopOwner::desktopShell:
      if (layer == x11::WindowLevel::desktopIcon) return true;
      if (layer < 0) return !title || title->isEmpty();
      return false;
    case DesktopOwner::notificationShell: return layer < 0;
    case DesktopOwner::other: return false;
  }
  return false;
}

std::optional<ScreenCaptureSource::DesktopOwner> ScreenCaptureSource::desktopOwner(
    const ShareableContent& content, const ShareableContent::Window& w) {
  if (!w.ownerPID) return std::nullopt;
  const ShareableContent::Application* application = content.application(*w.ownerPID);
  if (!application) return std::nullopt;
  if (application->isDesktopShell) return DesktopOwner::desktopShell;
  if (application->isNotificationShell) return DesktopOwner::notificationShell;
  return DesktopOwner::other;
}

std::vector<std::uint32_t> ScreenCaptureSource::desktopWindows(const ShareableContent& content,
                                                               const std::set<std::uint32_t>& excluding,
                                                               bool hidesDesktopIcons) {
  std::vector<std::uint32_t> result;
  for (const ShareableContent::Window& w : content.windows) {
    if (excluding.contains(w.windowID) ||
        (hidesDesktopIcons && isDesktopWindow(desktopOwner(content, w), w.layer, w.title))) {
      result.push_back(w.windowID);
    }
  }
  return result;
}

std::vector<ScreenCaptureSource::ListedWindow> ScreenCaptureSource::windowList(const ShareableContent& content) {
  std::vector<ListedWindow> list;
  for (const ShareableContent::Window& w : content.windows) {
    const ShareableContent::Application* application = w.ownerPID ? content.application(*w.ownerPID) : nullptr;
    list.push_back({w.windowID, application ? application->processID : 0, w.layer, w.frame,
                    application && application->isDesktopShell});
  }
  return list;
}

std::set<std::int32_t> ScreenCaptureSource::applicationSet(const ShareableContent& content) {
  std::set<std::int32_t> set;
  for (const ShareableContent::Application& a : content.applications) set.insert(a.processID);
  return set;
}

bool ScreenCaptureSource::isListedWithOwner(std::uint32_t windowID, std::span<const ListedWindow> list,
                                            const std::set<std::int32_t>& applications) {
  return std::ranges::any_of(list, [&](const ListedWindow& w) {
    return w.id == windowID && w.pid != 0 && applications.contains(w.pid);
  });
}

std::optional<ScreenCaptureSource::ListedWindow> ScreenCaptureSource::windowServerEntry(display::DisplayServer& server,
                                                                                      std::uint32_t windowID) {
  const auto windows = server.windows(false);
  if (!windows) return std::nullopt;
  const auto found = std::ranges::find(*windows, windowID, &display::TopLevelWindow::id);
  if (found == windows->end() || !found->pid) return std::nullopt;
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(server);
  const QRectF frame =
      ScreenGeometry::flipped(coordinates.toPoints(found->frameGeometry), coordinates.primaryHeight());
  return ListedWindow{windowID, *found->pid, x11::windowLevel(*found), frame, false};
}

std::optional<ScreenCaptureSource::WindowOnlyPlan> ScreenCaptureSource::makeWindowOnlyPlan(
    std::span<const ListedWindow> list, std::uint32_t windowID, std::int32_t ownPID,
    const std::set<std::uint32_t>& excludedWindows, const std::optional<ListedWindow>& serverEntry,
    const QRectF& displayFrame) {
  std::optional<ListedWindow> target;
  const auto listed = std::ranges::find_if(list, [&](const ListedWindow& w) { return w.id == windowID && w.pid != 0; });
  if (listed != list.end()) {
    target = *listed;
  } else if (serverEntry && serverEntry->id == windowID && serverEntry->pid != 0) {
    target = serverEntry;
  }
  if (!target) return std::nullopt;

  WindowOnlyPlan plan;
  for (const ListedWindow& w : list) {
    const bool background = w.layer < x11::WindowLevel::desktopIcon && !w.isDesktopShell && w.pid != 0 &&
                            w.frame.intersects(displayFrame);
    if (background) plan.apps.insert(w.pid);
  }
  plan.apps.insert(target->pid);
  plan.apps.insert(ownPID);

  plan.excepted = excludedWindows;
  for (const ListedWindow& w : list) {
    if (w.id == windowID || !plan.apps.contains(w.pid)) continue;
    bool excepted = false;
    if (w.pid == target->pid) {
      excepted = w.layer < 0 || (w.layer == 0 && !target->frame.contains(w.frame));
    } else if (w.pid == ownPID) {
      excepted = w.layer <= 0;
    } else {
      excepted = w.layer >= x11::WindowLevel::desktopIcon;
    }
    if (excepted) plan.excepted.insert(w.id);
  }
  return plan;
}

ContentFilter ScreenCaptureSource::recordingFilter(const ShareableContent& content,
                                                   const ShareableContent::Display& display,
                                                   std::optional<std::uint32_t> windowID,
                                                   std::span<const std::uint32_t> excludedWindows,
                                                   bool hidesDesktopIcons, std::int32_t ownPID,
                                                   display::DisplayServer* server) {
  const std::set<std::uint32_t> excluded(excludedWindows.begin(), excludedWindows.end());
  const auto displayFilter = [&] {
    return ContentFilter::excluding(display.displayID, desktopWindows(content, excluded, hidesDesktopIcons));
  };
  if (!windowID) return displayFilter();
  const std::vector<ListedWindow> list = windowList(content);
  const std::set<std::int32_t> applications = applicationSet(content);
  std::optional<WindowOnlyPlan> plan;
  if (isListedWithOwner(*windowID, list, applications)) {
    plan = makeWindowOnlyPlan(list, *windowID, ownPID, excluded, std::nullopt, display.frame);
  } else {
    const std::optional<ListedWindow> entry = server ? windowServerEntry(*server, *windowID) : std::nullopt;
    if (!entry || !applications.contains(entry->pid)) return displayFilter();
    plan = makeWindowOnlyPlan(list, *windowID, ownPID, excluded, entry, display.frame);
  }
  if (!plan) return displayFilter();
  std::vector<std::int32_t> apps;
  for (const ShareableContent::Application& a : content.applications) {
    if (plan->apps.contains(a.processID)) apps.push_back(a.processID);
  }
  std::vector<std::uint32_t> excepted;
  for (const ShareableContent::Window& w : content.windows) {
    if (plan->excepted.contains(w.windowID)) excepted.push_back(w.windowID);
  }
  return ContentFilter::includingApplications(display.displayID, std::move(apps), std::move(excepted));
}

double ScreenCaptureSource::cursorScale(std::optional<int> cursorSize) {
  constexpr double usualCursorSize = 24;
  if (!cursorSize) return 1;
  return std::clamp(*cursorSize / usualCursorSize, 1.0, 4.0);
}

}  // namespace pictavo
