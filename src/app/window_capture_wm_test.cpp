// A window capture made with the built `Pictavo` as a user makes it: another toolkit's window is the active one,
// the window-capture shortcut opens the overlay, one click on the window files its picture. The picture shows the
// window as the frozen screen showed it when the user clicked: active, its bar and its title bar in their
// active colours.
#include "app/recording_e2e_support.h"
#include "app/tk_window.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"

#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

constexpr QRgb activeBar = 0x2f6fd0;
constexpr QRgb inactiveBar = 0xe4e4e4;

// The window-manager frame holding `window`: its ancestor just below the root, in root pixels.
std::optional<QRect> frameOf(xcb_window_t window) {
  testing::OtherXClient client;
  xcb_connection_t* c = client.connection();
  const xcb_window_t root = client.screen()->root;
  for (xcb_window_t at = window; at != XCB_WINDOW_NONE;) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
    if (!tree) return std::nullopt;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root) {
      auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, at), nullptr);
      if (!geometry) return std::nullopt;
      const QRect frame(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                        geometry->height + 2 * geometry->border_width);
      std::free(geometry);
      return frame;
    }
    at = parent;
  }
  return std::nullopt;
}

int pixelsOf(const QImage& picture, QRgb colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) count += (picture.pixel(x, y) & 0xffffff) == colour;
  return count;
}

TEST(WindowCaptureWmTest, APickedActiveWindowIsFiledActive) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);

  // A Tk window whose bar is blue while it has the focus and grey without it, as toolkits show active windows;
  // it redraws once a focus change has held for a moment, so the shortcut's own brief grab leaves it blue.
  TkWindow notes;
  const xcb_window_t client = notes.start(QStringLiteral("Focus notes"), R"(wm title . "Focus notes"
wm geometry . 520x320+260+160
frame .bar -height 60 -background #e4e4e4
pack .bar -fill x
pack propagate .bar 0
text .t -borderwidth 0 -highlightthickness 0 -background white
pack .t -fill both -expand 1
.t insert end "Notes"
proc look {} { .bar configure -background [expr {[focus] ne "" ? "#2f6fd0" : "#e4e4e4"}] }
set pending {}
proc changed {} { global pending; after cancel $pending; set pending [after 200 look] }
bind . <FocusIn> changed
bind . <FocusOut> changed
)");
  ASSERT_NE(client, 0u) << notes.error;
  const auto ask = [&](const QByteArray& command) { return notes.ask(command); };
  const QStringList place =
      ask("list [winfo rootx .bar] [winfo rooty .bar] [winfo width .bar] [winfo height .bar]").split(u' ');
  ASSERT_EQ(place.size(), 4);
  const QRect bar(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt());
  std::optional<QRect> frame;
  ASSERT_TRUE(eventually([&] { return (frame = frameOf(client)) && frame->top() < bar.top(); }));

  testing::OtherXClient screen;
  // The user works in the window: a click in its text makes it the active one.
  click(QPoint(bar.center().x(), bar.bottom() + 100));
  ASSERT_TRUE(eventually([&] { return screen.screenPixel(bar.center()) == activeBar; }, std::chrono::seconds(20)));
  // The window manager's title bar above it, as it looks on the active window.
  const QPoint title(frame->center().x(), (frame->top() + bar.top()) / 2);
  const std::optional<QRgb> activeTitle = screen.screenPixel(title);
  ASSERT_TRUE(activeTitle.has_value());

  const std::vector<std::filesystem::path> filedBefore =
      filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json");
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // The launch may move the focus; the user clicks the window again before the shortcut.
  click(QPoint(bar.center().x(), bar.bottom() + 100));
  ASSERT_TRUE(eventually([&] { return screen.screenPixel(bar.center()) == activeBar; }, std::chrono::seconds(20)));
  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+shift+z"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << output();
  // The user looks for the window while the overlay has the keys and the window, without them, draws itself
  // inactive under it.
  eventually([&] { return ask(".bar cget -background") == QStringLiteral("#e4e4e4"); }, std::chrono::seconds(5));
  click(QPoint(bar.center().x(), bar.bottom() + 100));

  std::optional<std::filesystem::path> entry;
  ASSERT_TRUE(eventually([&] {
    for (const auto& filed : filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json"))
      if (std::find(filedBefore.begin(), filedBefore.end(), filed) == filedBefore.end()) entry = filed;
    return entry.has_value();
  }, std::chrono::seconds(60))) << output();
  const QImage filed = QImage(QString::fromStdString((entry->parent_path() / "image.png").string()))
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(filed.isNull());
  ASSERT_EQ(filed.size(), frame->size()) << output();

  // The bar, where the window lies inside its frame, and the title bar above it.
  const QImage filedBar = filed.copy(bar.translated(-frame->topLeft()));
  EXPECT_EQ(pixelsOf(filedBar, activeBar), bar.width() * bar.height())
      << pixelsOf(filedBar, inactiveBar) << " pixels of the bar are grey\n" << output();
  EXPECT_EQ(filed.pixel(title - frame->topLeft()) & 0xffffff, *activeTitle & 0xffffff) << output();
}

}  // namespace
}  // namespace pictavo
