// The source selection over two screens of a fake display server: it follows the pointer with a full-screen
// choice and ends when its screen goes away.
#include "recording/interface/recording_selection_overlay.h"

#include "capture/engine/capture_platform.h"
#include "capture/session/overlay_panel.h"
#include "platform/display/fake_display_server.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_setup_bar.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Target = RecordingSetupBar::Target;

class RecordingSelectionScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingAccess::opensDevices() = false;
    server->setMonitors({left, right});
    CapturePlatform::install(server);
    overlay.pointerLocation = [this] { return std::optional(pointer); };
    overlay.onCancel = [this] { ++cancelled; };
  }
  void TearDown() override {
    overlay.close();
    CapturePlatform::install(nullptr);
  }

  // The left edge of the screen the selection stands on.
  std::optional<double> selectionLeft() const {
    if (!overlay.isOpen() || !overlay.panel()) return std::nullopt;
    return overlay.panel()->geometry().x();
  }

  const display::Monitor left{1, QStringLiteral("Left"), QRect(0, 0, 1280, 800), true};
  const display::Monitor right{2, QStringLiteral("Right"), QRect(1280, 0, 1280, 800), false};
  std::shared_ptr<display::FakeDisplayServer> server = std::make_shared<display::FakeDisplayServer>(QSize(2560, 800));
  RecordingSelectionOverlay overlay;
  QPointF pointer{200, 400};
  int cancelled = 0;
};

TEST_F(RecordingSelectionScreens, AFullScreenChoiceFollowsThePointerToTheOtherScreen) {
  QImage still(1280, 800, QImage::Format_RGB32);
  still.fill(Qt::darkGray);
  overlay.begin({}, still);
  ASSERT_EQ(selectionLeft(), 0.0);
  overlay.view()->choose(Target::fullScreen);
  pointer = QPointF(1800, 400);
  ASSERT_TRUE(processEventsUntil([&] { return selectionLeft() == 1280.0; }));
  EXPECT_EQ(overlay.view()->setupBar()->target(), Target::fullScreen);
  EXPECT_EQ(cancelled, 0);

  // With an area choice the selection stays where it is.
  overlay.view()->choose(Target::area);
  pointer = QPointF(200, 400);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(selectionLeft(), 1280.0);
}

TEST_F(RecordingSelectionScreens, ASelectionWhoseScreenGoesAwayEnds) {
  pointer = QPointF(1800, 400);
  QImage still(1280, 800, QImage::Format_RGB32);
  still.fill(Qt::darkGray);
  overlay.begin({}, still);
  ASSERT_EQ(selectionLeft(), 1280.0);
  server->setMonitors({left});
  ASSERT_TRUE(processEventsUntil([&] { return !overlay.isOpen(); }));
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace pictavo
