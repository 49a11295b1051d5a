#include "platform/wayland/wayland_clipboard.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pictavo::wayland {
namespace {

using WaylandClipboard::richestOffer;

struct Case {
  const char* name;
  std::vector<std::pair<QString, QByteArray>> types;
  QString text;
  std::optional<std::pair<QString, QByteArray>> offered;
};

TEST(WaylandClipboardTest, WlCopyGetsTheRichestTypeOfACopy) {
  const QByteArray png("\x89PNG\r\n\x1a\n", 8);
  const QByteArray links("file:///tmp/a%20b.png\r\n");
  const std::vector<Case> cases = {
      {"a picture", {{QStringLiteral("image/png"), png}}, {}, std::pair{QStringLiteral("image/png"), png}},
      {"a picture beside its file",
       {{QStringLiteral("text/uri-list"), links}, {QStringLiteral("image/png"), png}},
       {},
       std::pair{QStringLiteral("image/png"), png}},
      {"files",
       {{QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\nfile:///tmp/a%20b.png")},
        {QStringLiteral("text/uri-list"), links}},
       {},
       std::pair{QStringLiteral("text/uri-list"), links}},
      {"text, in UTF-8", {}, QStringLiteral("#28A03C — grün"),
       std::pair{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("#28A03C — grün").toUtf8()}},
      {"a type of its own", {{QStringLiteral("application/x-thing"), QByteArray("x")}}, {},
       std::pair{QStringLiteral("application/x-thing"), QByteArray("x")}},
      {"an empty picture and text", {{QStringLiteral("image/png"), QByteArray()}}, QStringLiteral("a"),
       std::pair{QStringLiteral("text/plain;charset=utf-8"), QByteArray("a")}},
      {"nothing", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    QMimeData data;
    for (const auto& [type, bytes] : c.types) data.setData(type, bytes);
    if (!c.text.isNull()) data.setText(c.text);
    const auto offer = richestOffer(data);
    ASSERT_EQ(offer.has_value(), c.offered.has_value()) << c.name;
    if (!offer) continue;
    EXPECT_EQ(offer->type.toStdString(), c.offered->first.toStdString()) << c.name;
    EXPECT_EQ(offer->bytes, c.offered->second) << c.name;
  }
}

}  // namespace
}  // namespace pictavo::wayland
