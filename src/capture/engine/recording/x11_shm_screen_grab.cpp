#include "capture/engine/recording/x11_shm_screen_grab.h"

#include "capture/engine/recording/recording_stage_times.h"
#include "platform/x11/cursor_image.h"
#include "platform/x11/left_out_cover.h"

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>


#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace pictavo {

// The segments of one picture size. It outlives the grab while pictures still read from it; the X server's
// side of each segment goes with the connection or with detach().
class ShmScreenGrab::Ring : public std::enable_shared_from_this<Ring> {
 public:
  struct Segment {
    void* address = nullptr;
    xcb_shm_seg_t seg = 0;
    bool taken = false;
  };

  Ring(QSize size, std::size_t bytes) : size_(size), bytes_(bytes) {}
  ~Ring() {
    for (const Segment& s : segments_) ::shmdt(s.address);
  }

  // A new segment attached to the server; false when the server or the system refuses one.
  bool add(xcb_connection_t* c) {
    const int id = ::shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = ::shmat(id, nullptr, 0);
    bool attached = false;
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    if (address != reinterpret_cast<void*>(-1)) {
      xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, std::uint32_t(id), 0));
      attached = !error;
      std::free(error);
    }
    // Marked for removal at once: the segment goes with the last detach, even after a crash.
    ::shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      if (address != reinterpret_cast<void*>(-1)) ::shmdt(address);
      return false;
    }
    std::lock_guard lock(mutex_);
    segments_.push_back({address, seg, false});
    return true;
  }

  void detach(xcb_connection_t* c) {
    std::lock_guard lock(mutex_);
    for (const Segment& s : segments_) xcb_shm_detach(c, s.seg);
    xcb_flush(c);
  }

  std::optional<Segment> take() {
    std::lock_guard lock(mutex_);
    for (Segment& s : segments_) {
      if (!s.taken) {
        s.taken = true;
        return s;
      }
    }
    return std::nullopt;
  }

  void giveBack(const void* address) {
    std::lock_guard lock(mutex_);
    for (Segment& s : segments_) {
      if (s.address == address) s.taken = false;
    }
  }

  bool hasFree() const {
    std::lock_guard lock(mutex_);
    for (const Segment& s : segments_) {
      if (!s.taken) return true;
    }
    return false;
  }

  // The segment as a picture that gives it back when its last copy goes.
  QImage picture(const Segment& s, QImage::Format format) {
    struct Lease {
      std::shared_ptr<Ring> ring;
      void* address;
    };
    return QImage(
        static_cast<uchar*>(s.address), size_.width(), size_.height(), qsizetype(size_.width()) * 4, format,
        [](void* info) {
          auto* lease = static_cast<Lease*>(info);
          lease->ring->giveBack(lease->address);
          delete lease;
        },
        new Lease{shared_from_this(), s.address});
  }

  QSize size() const { return size_; }

 private:
  QSize size_;
  std::size_t bytes_;
  mutable std::mutex mutex_;
  std::vector<Segment> segments_;
};

ShmScreenGrab::ShmScreenGrab(xcb_connection_t* connection, std::uint32_t damage, int segments)
    : c_(connection), damage_(damage), segments_(std::max(segments, 1)) {
  if (!c_ || xcb_connection_has_error(c_)) return;
  const xcb_setup_t* setup = xcb_get_setup(c_);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  root_ = screen->root;
  int bitsPerPixel = 0;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == screen->root_depth) bitsPerPixel = it.data->bits_per_pixel;
  }
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || bitsPerPixel != 32 ||
      (screen->root_depth != 24 && screen->root_depth != 32)) {
    return;
  }
  format_ = screen->root_depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
  if (!shm || !shm->present) return;
  xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr);
  usable_ = version != nullptr;
  std::free(version);
  const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
  if (fixes && fixes->present) {
    // The pointer's picture needs a version of 2 or more agreed on this connection.
    xcb_xfixes_query_version_reply_t* agreed =
        xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr);
    hasXfixes_ = agreed && agreed->major_version >= 2;
    std::free(agreed);
  }
  cover_ = std::make_unique<x11::LeftOutCover>(c_, hasXfixes_);
}

ShmScreenGrab::~ShmScreenGrab() {
  if (ring_ && c_ && !xcb_connection_has_error(c_)) ring_->detach(c_);
}

void ShmScreenGrab::setLeftOut(const std::vector<std::uint32_t>& windows) { leftOut_ = windows; }

bool ShmScreenGrab::hasFreeSegment() const { return !ring_ || ring_->hasFree(); }

std::optional<QImage> ShmScreenGrab::grab(const QRect& rect, bool emptiesDamage, bool drawsPointer) {
  if (!usable_ || rect.isEmpty()) return std::nullopt;
  if (!ring_ || ring_->size() != rect.size()) {
    if (ring_) ring_->detach(c_);
    ring_ = std::make_shared<Ring>(rect.size(), std::size_t(rect.width()) * rect.height() * 4);
    for (int i = 0; i < segments_; ++i) {
      if (!ring_->add(c_)) {
        // A remote server, or one that refuses: the caller grabs another way from now on.
        usable_ = false;
        return std::nullopt;
      }
    }
  }
  const std::optional<Ring::Segment> segment = ring_->take();
  if (!segment) return std::nullopt;
  // From here on the picture holds the segment: any way out gives it back.
  QImage image = ring_->picture(*segment, format_);
  // The picture and the reads beneath our windows answered as one, with no other client's drawing between
  // them: else a window that repaints beneath ours shows there as it was a moment later. The flight waits for
  // nothing, so other clients wait no longer than the server takes to answer it.
  const bool covers = !leftOut_.empty();
  if (covers) xcb_grab_server(c_);
  if (emptiesDamage && damage_) xcb_damage_subtract(c_, damage_, XCB_NONE, XCB_NONE);
  const auto cookie = xcb_shm_get_image(c_, root_, std::int16_t(rect.x()), std::int16_t(rect.y()),
                                        std::uint16_t(rect.width()), std::uint16_t(rect.height()), ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment->seg, 0);
  // Asked after the grab: a window on screen now was on screen in the picture.
  if (covers) {
    cover_->ask(rect, leftOut_);
    xcb_ungrab_server(c_);
  }
  const bool pointer = drawsPointer && hasXfixes_;
  xcb_xfixes_get_cursor_image_cookie_t cursorCookie{};
  if (pointer) cursorCookie = xcb_xfixes_get_cursor_image(c_);
  xcb_generic_error_t* error = nullptr;
  xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(c_, cookie, &error);
  xcb_xfixes_get_cursor_image_reply_t* cursor =
      pointer ? xcb_xfixes_get_cursor_image_reply(c_, cursorCookie, nullptr) : nullptr;
  const bool ok = reply && !error;
  std::free(reply);
  std::free(error);
  if (!ok) {
    std::free(cursor);
    cover_->drop();
    usable_ = !xcb_connection_has_error(c_);
    return std::nullopt;
  }
  if (!leftOut_.empty()) {
    RecordingStageTimes::Scope timing(RecordingStageTimes::Stage::composition);
    // A recording keeps its frames where our controls stand over a desktop with no published picture.
    if (!cover_->mend(image, display::BareDesktop::flat)) {
      std::free(cursor);
      return std::nullopt;
    }
  }
  if (cursor) {
    RecordingStageTimes::Scope timing(RecordingStageTimes::Stage::composition);
    x11::drawCursorImage(image, rect.topLeft(), *cursor);
    std::free(cursor);
  }
  return image;
}

}  // namespace pictavo
