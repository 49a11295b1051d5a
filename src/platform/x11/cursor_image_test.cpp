#include "platform/x11/cursor_image.h"

#include <xcb/xfixes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pictavo::x11 {
namespace {

// A reply as the server sends it: the 32-byte header, then `sentPixels` words, of which the header claims
// width × height.
std::vector<std::uint32_t> cursorReply(std::uint16_t width, std::uint16_t height, std::uint32_t sentPixels) {
  std::vector<std::uint32_t> words(sizeof(xcb_xfixes_get_cursor_image_reply_t) / 4 + sentPixels, 0xff204080u);
  xcb_xfixes_get_cursor_image_reply_t header{};
  header.response_type = 1;
  header.length = sentPixels;
  header.width = width;
  header.height = height;
  header.xhot = 1;
  header.yhot = 1;
  header.x = 2;  // the sprite's top-left lands on (1, 1)
  header.y = 2;
  std::memcpy(words.data(), &header, sizeof header);
  return words;
}

const xcb_xfixes_get_cursor_image_reply_t& asReply(const std::vector<std::uint32_t>& words) {
  return *reinterpret_cast<const xcb_xfixes_get_cursor_image_reply_t*>(words.data());
}

TEST(CursorImageTest, AReplyShorterThanItsStatedSizeGivesNoPicture) {
  struct Row {
    const char* name;
    std::uint16_t width, height;
    std::uint32_t sent;
    QSize expected;  // 0 × 0: no picture
  };
  const Row rows[] = {
      {"whole", 4, 3, 12, {4, 3}},
      {"extra words are ignored", 2, 2, 6, {2, 2}},
      {"one pixel short", 4, 3, 11, {0, 0}},
      {"claims a huge cursor with nothing sent", 65535, 65535, 0, {0, 0}},
      {"empty", 0, 3, 0, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto words = cursorReply(row.width, row.height, row.sent);
    const QImage picture = cursorPicture(asReply(words));
    EXPECT_EQ(picture.size(), row.expected);
    if (!picture.isNull()) { EXPECT_EQ(picture.pixel(row.width - 1, row.height - 1), 0xff204080u); }

    QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    drawCursorImage(canvas, QPoint(), asReply(words));  // must not read past the reply either
    EXPECT_EQ(canvas.pixel(1, 1) != 0, !row.expected.isEmpty());
  }
}

}  // namespace
}  // namespace pictavo::x11
