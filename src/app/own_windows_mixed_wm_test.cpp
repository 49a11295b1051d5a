// Captures mixed with our own windows opening, closing and sliding, as a user works, on each kind of X11 desktop
// (the assistant's screenshot, an area and Capture Text through the overlay, a window, the screen's text): none is
// refused, and no picture holds one of our windows.
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

struct Desktop {
  const char* name;
  bool publishesWallpaper;
  std::optional<testing::CompositingManager::Kind> compositor;
};

// The root as a background setter leaves it (a published picture of stripes), or as `xsetroot -solid` does (one
// colour, nothing published); back to the server's own when the test ends.
class RootBackground {
 public:
  RootBackground(testing::OtherXClient& desktop, bool publishes) : desktop_(desktop) {
    xcb_connection_t* c = desktop.connection();
    const xcb_window_t root = desktop.screen()->root;
    if (publishes) {
      QImage stripes(desktop.screen()->width_in_pixels, desktop.screen()->height_in_pixels, QImage::Format_RGB32);
      for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x) stripes.setPixel(x, y, qRgb((x / 8) % 2 ? 40 : 90, 120, (y / 8) % 2 ? 60 : 160));
      pixmap_ = desktop.pixmap(stripes);
      xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap_);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, desktop.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &pixmap_);
    } else {
      const std::uint32_t colour = 0x335577;
      xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &colour);
    }
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    desktop.sync();
  }
  ~RootBackground() {
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(desktop_.connection(), desktop_.screen()->root, XCB_CW_BACK_PIXMAP, &none);
    xcb_delete_property(desktop_.connection(), desktop_.screen()->root, desktop_.atom("_XROOTPMAP_ID"));
    xcb_clear_area(desktop_.connection(), 0, desktop_.screen()->root, 0, 0, 0, 0);
    if (pixmap_) xcb_free_pixmap(desktop_.connection(), pixmap_);
    desktop_.sync();
  }

 private:
  testing::OtherXClient& desktop_;
  xcb_pixmap_t pixmap_ = 0;
};

// The screen once two looks 100 ms apart agree.
QImage settledScreen(testing::OtherXClient& desktop) {
  const QRect all(0, 0, desktop.screen()->width_in_pixels, desktop.screen()->height_in_pixels);
  QImage last, now;
  eventually([&] {
    now = desktop.screenArea(all);
    const bool same = !last.isNull() && now == last;
    last = now;
    return same;
  }, 20s);
  return now.convertToFormat(QImage::Format_RGB32);
}

std::size_t filedCount() { return filesNamed(AppPaths::applicationSupport() / "Captures", "image.png").size(); }

std::optional<QImage> newestFiled(std::size_t count) {
  std::vector<std::filesystem::path> images;
  if (!eventually([&] { return (images = filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).size() >= count; }, 60s))
    return std::nullopt;
  std::ranges::sort(images, {}, [](const auto& p) { return std::filesystem::last_write_time(p); });
  return QImage(QString::fromStdString(images.back().string()));
}

class OwnWindowsMixedWmTest : public ::testing::TestWithParam<Desktop> {};

TEST_P(OwnWindowsMixedWmTest, CapturesBetweenOurWindowsOpeningClosingAndSlidingAreNeverRefusedNorHoldThem) {
  const Desktop& kind = GetParam();
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  const testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  testing::OtherXClient desktop;
  const RootBackground background(desktop, kind.publishesWallpaper);
  // Another program's window under ours, left alone by the window manager so its looks never change.
  const QRect otherPlace(1280, 620, 520, 340);
  const xcb_window_t other = desktop.plainWindow(otherPlace, 0xc08040, true);
  desktop.setProcess(other, 4242);
  desktop.map(other);
  // And its words, for Capture Text.
  const QRect words(80, 880, 640, 150);
  QImage page(words.size(), QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(page.rect(), Qt::AlignCenter, QStringLiteral("HARBOUR"));
  }
  const xcb_window_t wordsWindow = desktop.pictureWindow(words, page);
  const std::uint32_t unmanaged = 1;
  xcb_change_window_attributes(desktop.connection(), wordsWindow, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
  desktop.setProcess(wordsWindow, 4242);
  desktop.map(wordsWindow);
  std::optional<testing::CompositingManager> compositor;
  if (kind.compositor) {
    const QImage unmanaged = settledScreen(desktop);
    ASSERT_TRUE(compositor.emplace(*kind.compositor).ready());
    // Its first frame comes a while after it holds the selection: picom paints a bare root grey.
    eventually([&] { return settledScreen(desktop) != unmanaged; }, 3s);
  }
  const QImage bare = settledScreen(desktop);

  {
    AppSettings& settings = AppSettings::shared();
    settings.setCopyAfterCapture(false);
    CompressionSettings::setCompressImages(settings, false);
    settings.setAllowMCP(true);
    settings.setAllowMCPRecording(true);
    settings.setShowQuickOverlay(true);
    setRecordingSettings(0, false);
    settings.setRecordingShowsQuickOverlay(true);
  }
  RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  ASSERT_TRUE(eventually([] { return windowNamed(QStringLiteral("Welcome to Pictavo")); }, 60s)) << running.output();

  int step = 0;
  const auto holdsNone = [&](const QImage& picture, const QImage& expected, const char* what) {
    const int unlike = testing::unlikePixels(picture, expected);
    if (unlike > 1000) picture.save(testing::picturePath(QStringLiteral("own-windows-mixed-%1-%2.png").arg(kind.name).arg(step)));
    EXPECT_LE(unlike, 1000) << kind.name << ", " << what << ": the picture holds something of ours\n" << running.output();
  };
  // The assistant's screenshot, through the command line as an assistant's call goes.
  const auto screenshot = [&](const char* after) {
    ++step;
    const CommandRun run = pictavoCommand({QStringLiteral("capture"), QStringLiteral("screen")});
    ASSERT_EQ(run.exitCode, 0) << kind.name << ": refused right after " << after << ": " << run.output << running.output();
    const QImage picture(QString::fromStdString(run.output).trimmed());
    holdsNone(picture, bare, after);
  };
  const auto command = [&](const QStringList& arguments) {
    const CommandRun run = pictavoCommand(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run;
  };

  screenshot("the launch with the welcome guide open");
  command({QStringLiteral("open"), QStringLiteral("history")});
  screenshot("History opening");
  command({QStringLiteral("open"), QStringLiteral("settings")});
  screenshot("Settings opening");

  // An area through the overlay, over the guide, History and Settings.
  const std::size_t before = filedCount();
  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, 30s)) << running.output();
  const QPoint from(200, 150);
  drag(from, QPoint(1500, 800));
  pressKeys(QStringLiteral("Return"));
  ++step;
  const std::optional<QImage> area = newestFiled(before + 1);
  ASSERT_TRUE(area) << kind.name << ": the area was not filed\n" << running.output();
  holdsNone(*area, bare.copy(QRect(from, area->size())), "the area");
  screenshot("the area's card sliding into the quick overlay");

  const CommandRun listed = command({QStringLiteral("history"), QStringLiteral("--json")});
  nlohmann::json history = nlohmann::json::parse(listed.output, nullptr, false);
  const nlohmann::json& entries = history.is_array() ? history : history.value("captures", nlohmann::json::array());
  ASSERT_FALSE(entries.empty()) << listed.output;
  const QString id = QString::fromStdString(entries.front().value("id", std::string()));
  std::set<QString> shownBefore;
  for (const ShownWindow& w : shownWindows(running.pid())) shownBefore.insert(w.id);
  command({QStringLiteral("edit"), QStringLiteral("--capture"), id});
  screenshot("an editor opening");
  std::optional<ShownWindow> editor;
  ASSERT_TRUE(eventually([&] {
    editor = windowWhere(running.pid(), [&](const QRect& frame) { return frame.width() >= 800; });
    for (const ShownWindow& w : shownWindows(running.pid()))
      if (!shownBefore.contains(w.id) && w.frame.width() >= 800) editor = w;
    return editor && !shownBefore.contains(editor->id);
  }, 30s)) << running.output();
  screenshot("the editor standing open");
  xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), editor->id});
  pressKeys(QStringLiteral("alt+F4"));
  screenshot("the editor closing");

  // Another program's window alone, while ours stand over the screen.
  ++step;
  const CommandRun window = command({QStringLiteral("capture"), QStringLiteral("window"), QStringLiteral("--id"),
                                     QString::number(other)});
  ASSERT_EQ(window.exitCode, 0) << window.output;
  const QImage windowPicture(QString::fromStdString(window.output).trimmed());
  QImage plain(otherPlace.size(), QImage::Format_RGB32);
  plain.fill(0xffc08040);
  holdsNone(windowPicture, plain, "the other program's window");

  // A recording's stop, and its card sliding into the quick overlay.
  command({QStringLiteral("record"), QStringLiteral("start")});
  ASSERT_TRUE(eventually(recordingBeingWritten, 30s)) << running.output();
  command({QStringLiteral("record"), QStringLiteral("stop")});
  screenshot("a recording's stop");

  // Capture Text through its overlay over the other program's words, with our windows standing: the window of
  // the recognized text opens.
  ++step;
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+t"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, 30s)) << running.output();
  drag(words.topLeft() + QPoint(10, 10), words.bottomRight() - QPoint(10, 10));
  EXPECT_TRUE(eventually([] { return windowNamed(QStringLiteral("Recognized Text")); }, 60s))
      << kind.name << ": Capture Text opened no recognized text\n" << running.output();
  screenshot("the recognized text opening");

  ++step;
  const CommandRun text = command({QStringLiteral("ocr"), QStringLiteral("screen")});
  EXPECT_EQ(text.exitCode, 0) << kind.name << ": the screen's text was refused: " << text.output;
  screenshot("the screen's text read");
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OwnWindowsMixedWmTest,
    ::testing::Values(Desktop{"openbox-solid-root", false, std::nullopt}, Desktop{"openbox-wallpaper", true, std::nullopt},
                      Desktop{"xcompmgr", false, testing::CompositingManager::Kind::xcompmgr},
                      Desktop{"picom", false, testing::CompositingManager::Kind::picom}),
    [](const ::testing::TestParamInfo<Desktop>& info) {
      std::string name = info.param.name;
      std::ranges::replace(name, '-', '_');
      return name;
    });

}  // namespace
}  // namespace pictavo
