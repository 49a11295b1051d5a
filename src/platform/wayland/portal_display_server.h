#pragma once

#include "platform/display/display_server.h"
#include "platform/wayland/portal_screenshot.h"

#include <memory>

namespace pictavo::wayland {

class PortalBus;

// The display server of a Wayland session: screens from Qt (the desktop's layout), pictures through the
// portal's screenshot. Wayland lists no other client's windows and leaves none out of a picture, so those
// answers are none; callers learn that from capabilities() before they ask.
class PortalDisplayServer : public display::DisplayServer {
 public:
  explicit PortalDisplayServer(PortalBus& bus, PortalScreenshot::FileRules rules = {});

  display::DisplayCapabilities capabilities() override { return {}; }
  // In the X11 backend's convention: each screen's top-left corner as Qt places it, its size in device pixels.
  std::vector<display::Monitor> monitors() override;
  std::optional<std::vector<display::TopLevelWindow>> windows(bool) override { return std::nullopt; }
  // One portal screenshot of the desktop cut to `area`. None when any window is to be left out: that cannot
  // be done here, and a left-out window must never show.
  std::optional<QImage> grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut, bool showsCursor,
                                   display::BareDesktop bare = display::BareDesktop::unknown) override;
  std::optional<QImage> grabWindow(std::uint32_t, bool) override { return std::nullopt; }
  bool refusedLastGrab() const override;
  void waitUntilGone(const std::vector<std::uint32_t>& windows) override;
  std::optional<int> cursorSize() override;
  Subscription watchScreenChanges(std::function<void()> onChange) override;

  // The part of a picture of the whole desktop that shows `area` (monitor pixels), at `area`'s size. The
  // picture covers the bounding box of the screens' logical frames, at whatever scale the desktop drew it.
  struct LaidOutScreen {
    display::Monitor monitor;
    QRect logical;  // Qt's geometry of the screen
  };
  static std::optional<QImage> cut(const QImage& desktop, const std::vector<LaidOutScreen>& screens, const QRect& area);

  // What a user is shown for a screen (a full-screen capture's title): the monitor's maker and model when the
  // desktop tells them, otherwise its place among the screens, counted from 1. XWayland calls every screen
  // "XWAYLAND<n>", which names nothing a user knows.
  static QString displayName(const QString& manufacturer, const QString& model, int place);

 private:
  std::vector<LaidOutScreen> layout() const;

  PortalBus& bus_;
  PortalScreenshot::FileRules rules_;
};

}  // namespace pictavo::wayland
