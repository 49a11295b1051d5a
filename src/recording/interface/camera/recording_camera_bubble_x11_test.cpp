#include "recording/interface/camera/recording_camera_bubble.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "recording/interface/camera/recording_camera_bubble_view.h"
#include "recording/interface/recording_access.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

// Another application's window behind the bubble, and a look at the screen as any program sees it.
class BubbleDesktop : public testing::OtherXClient {
 public:
  bool unmanagedAndShown(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool answer = attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return answer;
  }
};

TEST(RecordingCameraBubbleX11Test, TheBubbleIsCutToItsCircleOverOtherWindows) {
  RecordingAccess::opensDevices() = false;
  BubbleDesktop desktop;
  const xcb_window_t behind = desktop.plainWindow(QRect(0, 0, 800, 600), 0x3366CC, true);
  desktop.map(behind);

  // A 600 x 400 area at the top-left of the screen (model points, y up from the screen's bottom).
  const double screenHeight = desktop.screen()->height_in_pixels;
  RecordingCameraBubble bubble(RecordingOptions{.showsCamera = true}, QRectF(0, screenHeight - 400, 600, 400));
  bubble.show();
  const QRect onScreen = bubble.view()->geometry();
  EXPECT_EQ(onScreen, QRect(600 - 24 - 180, 400 - 24 - 180, 180, 180));
  const QPoint inside(onScreen.center().x(), onScreen.top() + 20);  // clear of the symbol and the border
  ASSERT_TRUE(processEventsUntil([&] { return desktop.unmanagedAndShown(xcb_window_t(bubble.windowID())); }));
  processEventsUntil([&] { return desktop.screenPixel(inside) == 0x2C2C2Cu; }, std::chrono::seconds(5));
  EXPECT_EQ(desktop.screenPixel(inside), 0x2C2C2Cu);
  EXPECT_EQ(desktop.screenPixel(onScreen.topLeft() + QPoint(6, 6)), 0x3366CCu) << "the corner shows what lies behind";
  RecordingAccess::opensDevices() = true;
}

}  // namespace
}  // namespace pictavo
