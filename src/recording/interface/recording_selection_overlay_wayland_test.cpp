// The source selection on a Wayland desktop, which lists no windows to pick.
#include "recording/interface/recording_selection_overlay.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/session/keyboard_grab.h"
#include "capture/session/overlay_panel.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_selection_view.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// It opens on the whole display with no Window tile, and the first Return records the display.
TEST(RecordingSelectionOverlayWaylandTest, OpensOnTheDisplayAndReturnRecordsIt) {
  RecordingAccess::opensDevices() = false;
  KeyboardGrab keyboard;
  RecordingSelectionOverlay overlay(&keyboard);
  std::vector<RecordingTarget> started;
  overlay.onStart = [&](const RecordingTarget& target) { started.push_back(target); };
  QImage still(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
  still.fill(QColor(90, 90, 90));
  overlay.begin({}, still);
  ASSERT_TRUE(overlay.isOpen());
  ASSERT_TRUE(processEventsUntil([&] { return overlay.panel()->windowHandle() && overlay.panel()->windowHandle()->isExposed(); }));
  RecordingSelectionView* view = overlay.view();
  EXPECT_EQ(view->target(), RecordingSetupBar::Target::fullScreen);
  EXPECT_TRUE(view->setupBar()->windowTile()->isHidden());
  // Its mode bar offers no screenshot mode that needs a window list or our windows left out.
  const auto* modes = view->findChild<OverlayModeBar*>();
  ASSERT_NE(modes, nullptr);
  EXPECT_TRUE(modes->modeButton(CaptureMode::window)->isHidden());
  EXPECT_TRUE(modes->modeButton(CaptureMode::scrolling)->isHidden());
  EXPECT_FALSE(modes->modeButton(CaptureMode::area)->isHidden());

  QProcess::execute(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")});
  ASSERT_TRUE(processEventsUntil([&] { return !started.empty(); })) << "Return did not start";
  EXPECT_EQ(started.front().title, "Full Screen");
  EXPECT_EQ(started.front().windowID, std::nullopt);
}

}  // namespace
}  // namespace pictavo
