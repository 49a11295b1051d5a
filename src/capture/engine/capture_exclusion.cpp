#include "capture/engine/capture_exclusion.h"

#include "capture/engine/screen_capture_source.h"
#include "capture/engine/screen_geometry.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <mutex>

namespace pictavo::CaptureExclusion {
namespace {

struct PinRegistry {
  std::mutex mutex;
  std::function<Pins()> provider;
};

PinRegistry& pinRegistry() {
  static PinRegistry registry;
  return registry;
}

bool isStatusItemWindow(const QWindow* window) {
  // Qt's tray icon window; the name is what a status item's window is called elsewhere.
  for (const QString& name : {QString::fromLatin1(window->metaObject()->className()), window->objectName()}) {
    if (name.contains(QLatin1String("StatusBarWindow")) || name.contains(QLatin1String("SystemTrayIcon"))) return true;
  }
  return false;
}

}  // namespace

void setPinProvider(std::function<Pins()> provider) {
  std::lock_guard lock(pinRegistry().mutex);
  pinRegistry().provider = std::move(provider);
}

Pins pinWindowNumbers() {
  std::function<Pins()> provider;
  {
    std::lock_guard lock(pinRegistry().mutex);
    provider = pinRegistry().provider;
  }
  return provider ? provider() : Pins{};
}

std::vector<OwnWindow> ownWindows() {
  std::vector<OwnWindow> result;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return result;
  const double height = ScreenGeometry::mainScreenHeight();
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->handle() || window->winId() == 0) continue;
    // Qt's geometry is logical (points, top-left); the model's is bottom-left.
    const QRectF frame = ScreenGeometry::flipped(QRectF(window->frameGeometry()), height);
    const bool showing = window->isVisible() && window->opacity() > 0.01 && window->isExposed();
    result.push_back({static_cast<std::uint32_t>(window->winId()), frame, showing, isStatusItemWindow(window)});
  }
  return result;
}

std::vector<std::uint32_t> ownWindowsOnScreen(std::span<const OwnWindow> windows, const Pins& pins, const QRectF& rect) {
  std::vector<std::uint32_t> result;
  for (const OwnWindow& w : windows) {
    if (w.showing && !w.isStatusItem && !pins.contains(w.number) && w.frame.intersects(rect)) result.push_back(w.number);
  }
  return result;
}

Plan plan(std::int32_t ownPID, const std::set<std::int32_t>& applications,
          std::span<const std::pair<std::uint32_t, std::int32_t>> windows, const Pins& pins) {
  Plan result;
  result.excludesApplication = applications.contains(ownPID);
  for (const auto& [number, owner] : windows) {
    if (owner != ownPID) continue;
    if (pins.contains(number) == result.excludesApplication) result.windows.push_back(number);
  }
  return result;
}

IconPlan iconPlan(const Plan& plan, std::span<const std::uint32_t> iconWindows,
                  std::span<const std::uint32_t> ownerWindows) {
  if (iconWindows.empty()) return {plan.windows, std::nullopt};
  if (plan.excludesApplication) {
    std::vector<std::uint32_t> kept;
    for (const std::uint32_t number : ownerWindows) {
      if (std::ranges::find(iconWindows, number) == iconWindows.end()) kept.push_back(number);
    }
    return {plan.windows, kept};
  }
  std::vector<std::uint32_t> windows = plan.windows;
  windows.insert(windows.end(), iconWindows.begin(), iconWindows.end());
  return {windows, std::nullopt};
}

ContentFilter filter(const ShareableContent::Display& display, const ShareableContent& content, const Pins& pins,
                     bool hidesDesktopIcons, std::int32_t ownPID) {
  std::vector<std::pair<std::uint32_t, std::int32_t>> pairs;
  for (const ShareableContent::Window& w : content.windows) pairs.emplace_back(w.windowID, w.ownerPID.value_or(0));
  const Plan ownPlan = plan(ownPID, ScreenCaptureSource::applicationSet(content), pairs, pins);

  std::vector<std::uint32_t> icons;
  if (hidesDesktopIcons) icons = ScreenCaptureSource::desktopWindows(content, {}, true);
  std::set<std::int32_t> owners;
  for (const std::uint32_t number : icons) {
    if (const auto* w = content.window(number); w && w->ownerPID) owners.insert(*w->ownerPID);
  }
  std::vector<std::uint32_t> ownerWindows;
  for (const ShareableContent::Window& w : content.windows) {
    if (w.ownerPID && owners.contains(*w.ownerPID)) ownerWindows.push_back(w.windowID);
  }
  const IconPlan icon = iconPlan(ownPlan, icons, ownerWindows);

  std::vector<std::uint32_t> listed;
  for (const ShareableContent::Window& w : content.windows) {
    if (std::ranges::find(icon.windows, w.windowID) != icon.windows.end()) listed.push_back(w.windowID);
  }
  if (!ownPlan.excludesApplication) return ContentFilter::excluding(display.displayID, listed);

  std::vector<std::int32_t> applications;
  for (const ShareableContent::Application& a : content.applications) {
    if (a.processID == ownPID || (icon.keptWindows && owners.contains(a.processID))) {
      applications.push_back(a.processID);
    }
  }
  std::vector<std::uint32_t> excepted = listed;
  if (icon.keptWindows) {
    for (const std::uint32_t number : ownerWindows) {
      if (std::ranges::find(*icon.keptWindows, number) != icon.keptWindows->end()) excepted.push_back(number);
    }
  }
  return ContentFilter::excludingApplications(display.displayID, std::move(applications), std::move(excepted));
}

}  // namespace pictavo::CaptureExclusion
