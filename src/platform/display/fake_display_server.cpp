#include "platform/display/fake_display_server.h"

#include <QPainter>

#include <algorithm>

namespace pictavo::display {

FakeDisplayServer::FakeDisplayServer(QSize rootSize) : rootSize_(rootSize) {
  monitors_.push_back({1, QStringLiteral("screen"), QRect(QPoint(0, 0), rootSize), true});
}

void FakeDisplayServer::setMonitors(std::vector<Monitor> monitors) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    changed = monitors != monitors_;
    monitors_ = std::move(monitors);
  }
  // As a display tells of a new arrangement, once it holds.
  if (changed) changeScreens();
}

void FakeDisplayServer::setWindows(std::vector<Window> windows) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
}

void FakeDisplayServer::setBackground(QColor colour) {
  std::lock_guard lock(mutex_);
  background_ = colour;
}

void FakeDisplayServer::failGrabs(int count) {
  std::lock_guard lock(mutex_);
  failures_ = count;
}

void FakeDisplayServer::setWindowListUnreadable(bool unreadable) {
  std::lock_guard lock(mutex_);
  unreadable_ = unreadable;
}

std::vector<std::uint32_t> FakeDisplayServer::lastWaitedGone() const {
  std::lock_guard lock(mutex_);
  return lastWaitedGone_;
}

void FakeDisplayServer::waitUntilGone(const std::vector<std::uint32_t>& windows) {
  std::lock_guard lock(mutex_);
  lastWaitedGone_ = windows;
  screenGrabsBeforeWait_ = screenGrabs_.load();
}

std::vector<std::uint32_t> FakeDisplayServer::lastLeftOut() const {
  std::lock_guard lock(mutex_);
  return lastLeftOut_;
}

void FakeDisplayServer::changeScreens() {
  std::vector<std::shared_ptr<std::function<void()>>> watchers;
  {
    std::lock_guard lock(watchers_->mutex);
    watchers = watchers_->list;
  }
  for (const auto& watcher : watchers) (*watcher)();
}

bool FakeDisplayServer::takeFailure() {
  std::lock_guard lock(mutex_);
  if (failures_ <= 0) return false;
  --failures_;
  return true;
}

std::vector<Monitor> FakeDisplayServer::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::optional<std::vector<TopLevelWindow>> FakeDisplayServer::windows(bool onScreenOnly) {
  ++windowListCalls_;
  std::lock_guard lock(mutex_);
  if (unreadable_) return std::nullopt;
  std::vector<TopLevelWindow> list;
  for (const Window& window : windows_) {
    if (!onScreenOnly || window.info.viewable) list.push_back(window.info);
  }
  return list;
}

std::optional<QImage> FakeDisplayServer::grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut,
                                                    bool showsCursor, BareDesktop) {
  ++screenGrabs_;
  lastShowsCursor_ = showsCursor;
  if (takeFailure()) return std::nullopt;
  std::lock_guard lock(mutex_);
  lastLeftOut_ = leftOut;
  QImage image(area.size(), QImage::Format_RGB32);
  image.fill(background_);
  QPainter painter(&image);
  painter.translate(-area.topLeft());
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const TopLevelWindow& info = it->info;
    const bool out = std::ranges::find(leftOut, info.id) != leftOut.end() ||
                     std::ranges::find(leftOut, info.frame) != leftOut.end();
    if (info.viewable && !out) painter.fillRect(info.frameGeometry, it->colour);
  }
  if (windowsAfterGrab_) windows_ = *std::exchange(windowsAfterGrab_, std::nullopt);
  return image;
}

void FakeDisplayServer::setWindowsAfterNextGrab(std::vector<Window> windows) {
  std::lock_guard lock(mutex_);
  windowsAfterGrab_ = std::move(windows);
}

std::optional<QImage> FakeDisplayServer::grabWindow(std::uint32_t id, bool showsCursor) {
  ++windowGrabs_;
  lastShowsCursor_ = showsCursor;
  if (takeFailure()) return std::nullopt;
  std::lock_guard lock(mutex_);
  for (const Window& window : windows_) {
    if (window.info.id != id) continue;
    QImage image(window.info.frameGeometry.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(window.colour);
    return image;
  }
  return std::nullopt;
}

DisplayServer::Subscription FakeDisplayServer::watchScreenChanges(std::function<void()> onChange) {
  auto watcher = std::make_shared<std::function<void()>>(std::move(onChange));
  std::lock_guard lock(watchers_->mutex);
  watchers_->list.push_back(watcher);
  // A subscription may outlive this server (a cache kept for the process): it lets go of the list, not of us.
  return std::shared_ptr<void>(nullptr, [list = std::weak_ptr(watchers_), weak = std::weak_ptr(watcher)](void*) {
    const std::shared_ptr<Watchers> watchers = list.lock();
    if (!watchers) return;
    std::lock_guard lock(watchers->mutex);
    std::erase_if(watchers->list, [&](const auto& w) { return w == weak.lock(); });
  });
}

}  // namespace pictavo::display
