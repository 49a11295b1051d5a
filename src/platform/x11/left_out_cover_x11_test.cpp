// One cover kept from picture to picture, as a recording keeps it: whatever our windows did since the last
// picture (mapped, moved, reshaped, gone), the next one shows the desktop as it is without them.
#include "platform/x11/left_out_cover.h"
#include "platform/testing/other_x_client.h"
#include "platform/x11/x11_display_server.h"
#include "platform/x11/xcb_reply.h"

#include <QImage>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace pictavo::x11 {
namespace {

QImage pattern(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
  return image;
}

// The root a flat colour with no picture published, as `xsetroot -solid` leaves it; black again at the end.
class FlatRoot {
 public:
  FlatRoot(testing::OtherXClient& other, std::uint32_t pixel) : other_(other) {
    xcb_delete_property(other.connection(), other.screen()->root, other.atom("_XROOTPMAP_ID"));
    xcb_delete_property(other.connection(), other.screen()->root, other.atom("ESETROOT_PMAP_ID"));
    paint(pixel);
  }
  ~FlatRoot() { paint(other_.screen()->black_pixel); }
  FlatRoot(const FlatRoot&) = delete;
  FlatRoot& operator=(const FlatRoot&) = delete;

 private:
  void paint(std::uint32_t pixel) {
    xcb_change_window_attributes(other_.connection(), other_.screen()->root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(other_.connection(), 0, other_.screen()->root, 0, 0, 0, 0);
    other_.sync();
  }
  testing::OtherXClient& other_;
};

// The root's pixels of `area` on `c`, mended by `cover` when it is given the windows to leave out.
std::optional<QImage> grab(xcb_connection_t* c, const QRect& area, LeftOutCover* cover,
                           const std::vector<std::uint32_t>& leftOut) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(area.x()), std::int16_t(area.y()),
                                    std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u);
  if (cover) cover->ask(area, leftOut);
  auto reply = takeReply(xcb_get_image_reply(c, cookie, nullptr));
  if (!reply) return std::nullopt;
  QImage image(area.size(), QImage::Format_RGB32);
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  for (int y = 0; y < area.height(); ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::memcpy(line, data + std::size_t(y) * area.width() * 4, std::size_t(area.width()) * 4);
    for (int x = 0; x < area.width(); ++x) line[x] |= 0xff000000u;
  }
  if (cover && !cover->mend(image, display::BareDesktop::flat)) return std::nullopt;
  return image;
}

TEST(LeftOutCoverTest, APictureAfterOurWindowsChangedShowsTheDesktopWithoutThem) {
  auto server = connectX11();  // redirects the root's children, as the application does
  ASSERT_TRUE(server);
  testing::OtherXClient other;
  FlatRoot flat(other, 0x336699);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));

  const QRect area(300, 300, 400, 300);
  const xcb_window_t below = other.pictureWindow(QRect(320, 320, 200, 200), pattern({200, 200}));
  other.map(below);
  const std::optional<QImage> without = grab(c, area, nullptr, {});
  ASSERT_TRUE(without);

  // Ours: listed before they are first mapped, as the controls are.
  const xcb_window_t pill = other.plainWindow(QRect(350, 350, 100, 40), 0xff0000, true);
  const xcb_window_t notice = other.plainWindow(QRect(560, 500, 100, 60), 0x00ff00, true);
  const auto move = [&](xcb_window_t window, QPoint to) {
    const std::uint32_t at[] = {std::uint32_t(to.x()), std::uint32_t(to.y())};
    xcb_configure_window(other.connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    other.sync();
  };
  const auto reshape = [&](xcb_window_t window, std::vector<xcb_rectangle_t> rects) {
    xcb_connection_t* o = other.connection();
    std::free(xcb_xfixes_query_version_reply(o, xcb_xfixes_query_version(o, 4, 0), nullptr));
    const xcb_xfixes_region_t region = xcb_generate_id(o);
    xcb_xfixes_create_region(o, region, std::uint32_t(rects.size()), rects.data());
    xcb_xfixes_set_window_shape_region(o, window, XCB_SHAPE_SK_BOUNDING, 0, 0, region);
    xcb_xfixes_destroy_region(o, region);
    other.sync();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"none of ours shown yet", [] {}},
      {"the pill mapped over the other window", [&] { other.map(pill); }},
      {"nothing moved", [] {}},
      {"the pill moved over the bare desktop", [&] { move(pill, {600, 320}); }},
      {"the pill moved back half over the other window", [&] { move(pill, {480, 400}); }},
      {"the notice mapped", [&] { other.map(notice); }},
      {"the notice cut to a band", [&] { reshape(notice, {{0, 0, 100, 8}, {0, 52, 100, 8}}); }},
      {"the pill moved to the corner of the area", [&] { move(pill, {310, 310}); }},
      {"the pill framed as a window manager frames it",
       [&] {
         const xcb_window_t frame = other.plainWindow(QRect(300, 300, 120, 60), 0x0000ff, true);
         xcb_reparent_window(other.connection(), pill, frame, 10, 10);
         other.map(frame);
       }},
      {"the pill gone", [&] { other.unmap(pill); }},
      {"the notice gone", [&] { xcb_destroy_window(other.connection(), notice), other.sync(); }},
  };
  LeftOutCover cover(c, true);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    const std::optional<QImage> mended = grab(c, area, &cover, {pill, notice});
    ASSERT_TRUE(mended);
    EXPECT_EQ(*mended, *without);
  }
  xcb_disconnect(c);
}

}  // namespace
}  // namespace pictavo::x11
