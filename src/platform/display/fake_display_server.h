#pragma once

#include "platform/display/display_server.h"

#include <QColor>

#include <atomic>
#include <mutex>

namespace pictavo::display {

// An in-memory display server for tests: monitors, windows painted as solid rectangles of their colour on a
// background, and switches that make its answers fail. Thread-safe.
class FakeDisplayServer : public DisplayServer {
 public:
  struct Window {
    TopLevelWindow info;
    QColor colour;
  };

  explicit FakeDisplayServer(QSize rootSize = {1920, 1080});

  void setMonitors(std::vector<Monitor> monitors);
  // Front to back, as windows() answers.
  void setWindows(std::vector<Window> windows);
  // The windows from the end of the next screen grab on, as if they changed while it was taken.
  void setWindowsAfterNextGrab(std::vector<Window> windows);
  void setBackground(QColor colour);
  // The next `count` grabs of either kind answer none.
  void failGrabs(int count);
  // windows() answers none while set.
  void setWindowListUnreadable(bool unreadable);
  void setCursorSize(std::optional<int> size) { cursorSize_ = size; }
  void setCapabilities(DisplayCapabilities capabilities) { capabilities_ = capabilities; }

  int windowListCalls() const { return windowListCalls_; }
  int screenGrabs() const { return screenGrabs_; }
  int windowGrabs() const { return windowGrabs_; }
  std::vector<std::uint32_t> lastLeftOut() const;
  bool lastShowsCursor() const { return lastShowsCursor_; }
  // The windows the last waitUntilGone waited for, and how many screen grabs had been made by then.
  std::vector<std::uint32_t> lastWaitedGone() const;
  int screenGrabsBeforeWait() const { return screenGrabsBeforeWait_; }
  // Calls every screen-change watcher, as a RandR change would.
  void changeScreens();

  DisplayCapabilities capabilities() override { return capabilities_; }
  std::vector<Monitor> monitors() override;
  std::optional<std::vector<TopLevelWindow>> windows(bool onScreenOnly) override;
  std::optional<QImage> grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut,
                                   bool showsCursor, BareDesktop bare = BareDesktop::unknown) override;
  std::optional<QImage> grabWindow(std::uint32_t id, bool showsCursor) override;
  std::optional<int> cursorSize() override { return cursorSize_; }
  void waitUntilGone(const std::vector<std::uint32_t>& windows) override;
  Subscription watchScreenChanges(std::function<void()> onChange) override;

 private:
  bool takeFailure();
  DisplayCapabilities capabilities_{true, true, true, true};

  mutable std::mutex mutex_;
  QSize rootSize_;
  QColor background_{Qt::black};
  std::vector<Monitor> monitors_;
  std::vector<Window> windows_;
  std::optional<std::vector<Window>> windowsAfterGrab_;
  int failures_ = 0;
  bool unreadable_ = false;
  std::optional<int> cursorSize_;
  std::vector<std::uint32_t> lastLeftOut_;
  struct Watchers {
    std::mutex mutex;
    std::vector<std::shared_ptr<std::function<void()>>> list;
  };
  std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
  std::atomic<int> windowListCalls_{0};
  std::atomic<int> screenGrabs_{0};
  std::atomic<int> windowGrabs_{0};
  std::atomic<bool> lastShowsCursor_{false};
  std::vector<std::uint32_t> lastWaitedGone_;
  std::atomic<int> screenGrabsBeforeWait_{-1};
};

}  // namespace pictavo::display
