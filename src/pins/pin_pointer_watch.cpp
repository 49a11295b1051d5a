#include "pins/pin_pointer_watch.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace pictavo {
namespace {

// A connection of its own, so raw events never mix with Qt's.
class RawMotionWatch {
 public:
  explicit RawMotionWatch(std::function<void()> moved) : moved_(std::move(moved)) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_input_id);
    if (!extension || !extension->present) return;
    auto version = xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 0), nullptr);
    const bool supported = version && version->major_version >= 2;
    std::free(version);
    if (!supported) return;
    opcode_ = extension->major_opcode;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    struct {
      xcb_input_event_mask_t head;
      uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(connection_, root, 1, &mask.head);
    xcb_flush(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    working_ = true;
  }
  ~RawMotionWatch() {
    notifier_.reset();
    xcb_disconnect(connection_);
  }
  bool working() const { return working_; }

 private:
  void drain() {
    bool moved = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension == opcode_ && generic->event_type == XCB_INPUT_RAW_MOTION) moved = true;
      }
      std::free(event);
    }
    // One call per batch: the pointer is read once by the caller.
    if (moved && moved_) moved_();
  }

  std::function<void()> moved_;
  xcb_connection_t* connection_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  uint8_t opcode_ = 0;
  bool working_ = false;
};

}  // namespace

std::shared_ptr<void> watchPointerMotion(std::function<void()> moved) {
  auto watch = std::make_shared<RawMotionWatch>(std::move(moved));
  if (!watch->working()) return nullptr;
  return watch;
}

}  // namespace pictavo
