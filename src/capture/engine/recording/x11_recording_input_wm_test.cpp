#include "capture/engine/recording/x11_recording_input.h"

#include "platform/testing/event_loop.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// A managed window of this process under the window manager, which puts it inside a frame of its own.
class FramedClient {
 public:
  FramedClient() : c_(xcb_connect(nullptr, nullptr)) { screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }
  ~FramedClient() { xcb_disconnect(c_); }
  FramedClient(const FramedClient&) = delete;
  FramedClient& operator=(const FramedClient&) = delete;

  void open(QRect rect) {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {screen_->white_pixel};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(rect.x()), std::int16_t(rect.y()),
                      std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL, values);
    const std::uint32_t pid = std::uint32_t(::getpid());
    auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(atom);
    xcb_map_window(c_, w);
    xcb_flush(c_);
    client_ = w;
  }
  // The window manager's frame around the client, once it has one.
  bool framed() {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, client_), nullptr);
    const bool inFrame = tree && tree->parent != screen_->root;
    std::free(tree);
    return inFrame;
  }
  // The client's centre on the root window, wherever the window manager placed it.
  QPoint centre() {
    auto* at =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, client_, screen_->root, 0, 0), nullptr);
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client_), nullptr);
    const QPoint centre(at->dst_x + geometry->width / 2, at->dst_y + geometry->height / 2);
    std::free(at);
    std::free(geometry);
    return centre;
  }
  void pressAt(QPoint at, std::uint8_t button) {
    xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, std::int16_t(at.x()), std::int16_t(at.y()));
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

 private:
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  xcb_window_t client_ = XCB_NONE;
};

TEST(SystemRecordingInputWm, PressesInsideOurFramedWindowsAreNotRecorded) {
  FramedClient client;
  client.open(QRect(200, 200, 300, 200));
  ASSERT_TRUE(processEventsUntil([&] { return client.framed(); }, 5s));

  std::mutex mutex;
  std::vector<RecordingInputEvent> buttons;
  SystemRecordingInput input;
  input.start([&](const RecordingInputEvent& event) {
    if (std::holds_alternative<RecordingInputEvent::Move>(event.value)) return;
    if (std::holds_alternative<RecordingInputEvent::Shape>(event.value)) return;
    std::lock_guard lock(mutex);
    buttons.push_back(event);
  });
  auto count = [&] {
    std::lock_guard lock(mutex);
    return buttons.size();
  };

  const QPoint inside = client.centre();
  client.pressAt(QPoint(1900, 1060), 1);  // the desktop
  ASSERT_TRUE(processEventsUntil([&] { return count() >= 2; }, 5s));
  client.pressAt(inside, 1);  // inside the client, in its frame
  processEventsUntil([] { return false; }, 100ms);
  EXPECT_EQ(count(), 2u);
  input.stop();
}

}  // namespace
}  // namespace pictavo
