// One screenshot from the shortcut to the clipboard, driven from outside as a user would, in the built
// application on a large display with a window manager.
#include "app/built_application.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/app_settings_keys.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/compositing_manager.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"
#include "platform/testing/typing_x_client.h"
#include "platform/testing/test_display.h"

#include <QImage>
#include <QProcess>
#include <QThread>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace screenshot_session_e2e {

using testsupport::eventually;
using testsupport::filesNamed;
using testsupport::samePixels;

constexpr std::uint32_t altKeysym = 0xffe9;
constexpr std::uint32_t controlKeysym = 0xffe3;
constexpr std::uint32_t zKeysym = 0x007a;
constexpr std::uint32_t returnKeysym = 0xff0d;
constexpr std::uint32_t escapeKeysym = 0xff1b;

// A user at the keyboard and mouse: XTest through a connection of its own.
class User : public testing::TypingXClient {
 public:
  void key(std::uint8_t type, std::uint32_t keysym) {
    fakeKey(type, keysym);
    sync();
  }
  void tap(std::uint32_t keysym) {
    key(XCB_KEY_PRESS, keysym);
    key(XCB_KEY_RELEASE, keysym);
  }
  void altZ() {
    key(XCB_KEY_PRESS, altKeysym);
    tap(zKeysym);
    key(XCB_KEY_RELEASE, altKeysym);
  }
  void controlAltZ() {
    key(XCB_KEY_PRESS, controlKeysym);
    altZ();
    key(XCB_KEY_RELEASE, controlKeysym);
  }
  void moveTo(QPoint at) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, static_cast<std::int16_t>(at.x()),
                        static_cast<std::int16_t>(at.y()), 0);
    sync();
  }
  void button(bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    sync();
  }
  void drag(QPoint from, QPoint to) {
    moveTo(from);
    QThread::msleep(30);
    button(true);
    for (int step = 1; step <= 8; ++step) {
      moveTo(from + (to - from) * step / 8);
      QThread::msleep(15);
    }
    button(false);
    QThread::msleep(30);
  }

  // Mapped override-redirect windows of process `pid`, as root rectangles.
  std::vector<QRect> overlays(qint64 pid) {
    std::vector<QRect> found;
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr);
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* attributes = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
      const bool candidate = attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (!candidate) continue;
      const QRect frame = ownFrame(children[i], pid);
      if (frame.width() > 1) found.push_back(frame);
    }
    std::free(tree);
    return found;
  }

  // Whether process `pid` keeps an overlay panel in waiting: unmapped, override-redirect, of the screen's size
  // or shrunk to 1 × 1.
  bool hasDormantPanel(qint64 pid) {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool found = false;
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      auto* attributes = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
      const bool candidate = attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
      std::free(attributes);
      const QSize size = candidate ? ownFrame(children[i], pid).size() : QSize();
      found = size == QSize(1, 1) || size == QSize(screen_->width_in_pixels, screen_->height_in_pixels);
    }
    std::free(tree);
    return found;
  }

  // From now on, windows mapped on the root are heard, in the order the server maps them.
  void watchMaps() {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    sync();
  }
  // Root rectangles of process `pid`'s override-redirect windows mapped on screen since `watchMaps`, in order.
  std::vector<QRect> mappedOverlays(qint64 pid) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->override_redirect) {
          const QRect frame = ownFrame(map->window, pid);
          if (frame.width() > 1 && frame.x() >= 0 && frame.y() >= 0) mapped_.push_back(frame);
        }
      }
      std::free(event);
    }
    return mapped_;
  }

 private:
  // The window's frame on the root when process `pid` owns it, else an empty rectangle.
  QRect ownFrame(xcb_window_t window, qint64 pid) {
    auto* property = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool ours = property && xcb_get_property_value_length(property) == 4 &&
                      *static_cast<std::uint32_t*>(xcb_get_property_value(property)) == pid;
    std::free(property);
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    const QRect frame = ours && geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
    std::free(geometry);
    return frame;
  }

  std::vector<QRect> mapped_;
};

// Every pixel different, so an area off by one shows.
QImage patternPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 * 40 + y / 256 * 90) % 256));
  }
  return image;
}

class ScreenshotSessionTest : public ::testing::Test {
 protected:
  // What this test and its launches set, given back for the next test.
  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  // The captures found in the history are this test's own.
  testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  void SetUp() override {
    ASSERT_FALSE(application_.isEmpty()) << "the Pictavo executable is not built";
    std::string error;
    std::optional<testing::TestDisplay> started = testing::TestDisplay::start({3840, 2160, 24, true}, &error);
    ASSERT_TRUE(started) << error;
    display_.emplace(std::move(*started));
    previousDisplay_ = std::getenv("DISPLAY");
    setenv("DISPLAY", display_->name().c_str(), 1);
    user_ = std::make_unique<User>();
    // A wallpaper as a background setter publishes it: what lies behind the application's own toasts.
    QImage wallpaper(3840, 2160, QImage::Format_RGB32);
    wallpaper.fill(QColor(40, 90, 140));
    const xcb_pixmap_t pixmap = user_->pixmap(wallpaper);
    xcb_connection_t* c = user_->connection();
    xcb_change_window_attributes(c, user_->screen()->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, user_->screen()->root, user_->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP,
                        32, 1, &pixmap);
    xcb_clear_area(c, 0, user_->screen()->root, 0, 0, 0, 0);
    user_->sync();

    AppSettings& settings = AppSettings::shared();
    settings.setShowQuickOverlay(false);
    CompressionSettings::setCompressImages(settings, false);
  }
  void TearDown() override {
    if (running_.state() != QProcess::NotRunning) {
      running_.terminate();
      if (!running_.waitForFinished(10'000)) running_.kill();
      running_.waitForFinished(5'000);
    }
    compositor_.reset();
    user_.reset();
    if (previousDisplay_) setenv("DISPLAY", previousDisplay_->c_str(), 1);
  }

  void launch(const QStringList& arguments = {QStringLiteral("--autostart")}) {
    running_.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    running_.setProcessEnvironment(environment);
    running_.start(application_, arguments);
    ASSERT_TRUE(running_.waitForStarted(30'000));
  }
  std::string output() {
    // No event loop here: reading waits a moment for what the process wrote.
    while (running_.waitForReadyRead(20)) log_ += QString::fromLocal8Bit(running_.readAll());
    log_ += QString::fromLocal8Bit(running_.readAll());
    return log_.toStdString();
  }
  std::vector<QRect> overlays() { return user_->overlays(running_.processId()); }

  // Presses the area shortcut (again only while the launch has not registered it yet) until the overlay is
  // usable: mapped on every monitor (without a compositor only with its picture) and holding the keyboard.
  bool openOverlay(std::size_t screens = 1) {
    const auto handled = [&] { return QString::fromStdString(output()).count(QStringLiteral("event handler")); };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Pressed once the application holds the shortcut: a press before is lost and waited for in vain.
    eventually([&] { return user_->keysGrabbed(QStringLiteral("alt+z")); }, std::chrono::seconds(30));
    while (std::chrono::steady_clock::now() < until) {
      const auto before = handled();
      user_->altZ();
      if (!eventually([&] { return handled() > before; }, std::chrono::seconds(5))) continue;
      return eventually([&] { return overlays().size() == screens && !user_->canGrabKeyboard(); },
                        std::chrono::seconds(60));
    }
    return false;
  }

  // Another program's window showing `picture`, as a viewer does; where its top-left pixel lies once the window
  // manager has placed it and the server has painted it.
  std::optional<QPoint> showPicture(const QImage& picture) {
    const xcb_window_t window = user_->pictureWindow(QRect(400, 300, picture.width(), picture.height()), picture);
    user_->setClassAndTitle(window, "Viewer", QStringLiteral("Picture"));
    user_->map(window);
    if (!eventually([&] { return user_->framed(window); })) return std::nullopt;
    QPoint origin;
    if (!eventually([&] {
          origin = user_->rootOrigin(window).value_or(QPoint());
          return user_->screenPixel(origin + QPoint(300, 200)) == (picture.pixel(300, 200) & 0xffffff);
        }))
      return std::nullopt;
    return origin;
  }

  // A compositing manager, as most desktops run one, up once it holds the screen's selection.
  bool startCompositor() {
    return compositor_.emplace().ready();
  }
  // Launched and past its warm-up: the shortcut held and a panel kept in waiting.
  bool launchAndSettle() {
    launch();
    return eventually([&] {
      return user_->keysGrabbed(QStringLiteral("alt+z")) && user_->hasDormantPanel(running_.processId());
    });
  }

  // Three areas in a row over another program's window, each with one Alt+Z, the overlay still up a second
  // later, a drag and one Return; each filed picture is exactly its area.
  void fileThreeAreas() {
    const QImage picture = patternPicture({1600, 900});
    const std::optional<QPoint> shownAt = showPicture(picture);
    ASSERT_TRUE(shownAt);
    const QPoint origin = *shownAt;
    const auto filed = [] { return filesNamed(AppPaths::applicationSupport() / "Captures", "image.png"); };
    std::vector<std::filesystem::path> known = filed();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      user_->altZ();
      ASSERT_TRUE(eventually([&] { return overlays().size() == 1 && !user_->canGrabKeyboard(); }, std::chrono::seconds(30)))
          << output();
      // Not taken back within the next second.
      ASSERT_FALSE(eventually([&] { return overlays().size() != 1 || user_->canGrabKeyboard(); }, std::chrono::seconds(1)))
          << output();
      ASSERT_EQ(overlays(), std::vector<QRect>{QRect(0, 0, 3840, 2160)}) << output();
      ASSERT_FALSE(user_->canGrabKeyboard()) << output();

      const QRect area(origin + QPoint(200 + 100 * round, 100 + 50 * round), QSize(600, 350));
      user_->drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
      user_->tap(returnKeysym);
      std::vector<std::filesystem::path> now;
      ASSERT_TRUE(eventually([&] { return (now = filed()).size() == known.size() + 1; })) << output();
      const auto added = std::find_if(now.begin(), now.end(), [&](const std::filesystem::path& path) {
        return std::find(known.begin(), known.end(), path) == known.end();
      });
      ASSERT_NE(added, now.end());
      const QImage expected = picture.copy(QRect(area.topLeft() - origin, area.size()));
      std::optional<QImage> stored;
      // Read once it is whole.
      ASSERT_TRUE(eventually([&] {
        stored = QImage(QString::fromStdString(added->string()));
        return !stored->isNull();
      }));
      EXPECT_TRUE(samePixels(*stored, expected)) << stored->width() << "×" << stored->height();
      EXPECT_TRUE(eventually([&] { return overlays().empty() && user_->canGrabKeyboard(); })) << output();
      known = now;
    }
    EXPECT_EQ(QString::fromStdString(output()).count(QStringLiteral("keyboard grab refused")), 0) << output();
  }

  std::optional<QImage> clipboardPicture() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                         QStringLiteral("image/png"), QStringLiteral("-o")});
    if (!xclip.waitForFinished(10'000) || xclip.exitCode() != 0) return std::nullopt;
    QImage image;
    if (!image.loadFromData(xclip.readAllStandardOutput(), "PNG")) return std::nullopt;
    return image;
  }

  QString application_ = testsupport::builtApplication();
  std::optional<testing::TestDisplay> display_;
  std::optional<std::string> previousDisplay_;
  std::unique_ptr<User> user_;
  QProcess running_;
  QString log_;
  std::optional<testing::CompositingManager> compositor_;
};

TEST_F(ScreenshotSessionTest, AreaShortcutDragAndReturnDeliverExactlyThatArea) {
  AppSettings::shared().setSaveAfterCapture(true);
  const QImage picture = patternPicture({1600, 900});
  const std::optional<QPoint> shownAt = showPicture(picture);
  ASSERT_TRUE(shownAt);
  const QPoint origin = *shownAt;

  launch();
  ASSERT_TRUE(openOverlay()) << output();
  EXPECT_EQ(overlays(), std::vector<QRect>{QRect(0, 0, 3840, 2160)});
  EXPECT_FALSE(user_->canGrabKeyboard());

  const QRect area(origin + QPoint(250, 120), QSize(700, 400));
  user_->drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
  user_->tap(returnKeysym);
  const QImage expected = picture.copy(QRect(area.topLeft() - origin, area.size()));

  std::optional<QImage> copied;
  ASSERT_TRUE(eventually([&] { return (copied = clipboardPicture()).has_value(); })) << output();
  EXPECT_TRUE(samePixels(*copied, expected)) << copied->width() << "×" << copied->height();
  EXPECT_TRUE(overlays().empty());
  EXPECT_TRUE(user_->canGrabKeyboard());

  std::vector<std::filesystem::path> entries;
  ASSERT_TRUE(eventually([&] {
    return !(entries = filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json")).empty();
  })) << output();
  const auto image = entries.front().parent_path() / "image.png";
  EXPECT_TRUE(samePixels(QImage(QString::fromStdString(image.string())), expected));

  // The saved picture, not the file it is written in before it takes its name.
  std::filesystem::path saved;
  ASSERT_TRUE(eventually([&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(AppSettings::shared().saveFolder(), error))
      if (entry.path().extension() == ".png" && !entry.path().filename().string().starts_with('.')) saved = entry.path();
    return !saved.empty();
  })) << output();
  EXPECT_TRUE(samePixels(QImage(QString::fromStdString(saved.string())), expected)) << saved;

  // Escape ends a second session: no overlay mapped, and the keyboard is free for others.
  ASSERT_TRUE(openOverlay()) << output();
  user_->tap(escapeKeysym);
  EXPECT_TRUE(eventually([&] { return overlays().empty() && user_->canGrabKeyboard(); })) << output();
  EXPECT_EQ(running_.state(), QProcess::Running) << output();
}

TEST_F(ScreenshotSessionTest, AreaShortcutFreezesTheScreenAndEscapeLeavesNoGrab) {
  launch();
  ASSERT_TRUE(openOverlay()) << output();
  EXPECT_EQ(overlays(), std::vector<QRect>{QRect(0, 0, 3840, 2160)});
  EXPECT_FALSE(user_->canGrabKeyboard());
  user_->tap(escapeKeysym);
  EXPECT_TRUE(eventually([&] { return overlays().empty() && user_->canGrabKeyboard(); })) << output();

  // The next session reuses the panel and ends the same way.
  ASSERT_TRUE(openOverlay()) << output();
  EXPECT_NE(QString::fromStdString(output()).indexOf(QStringLiteral("panel.spare")), -1);
  user_->tap(escapeKeysym);
  EXPECT_TRUE(eventually([&] { return overlays().empty() && user_->canGrabKeyboard(); })) << output();
  EXPECT_EQ(running_.state(), QProcess::Running) << output();
}

// The desktops most people have: a compositing manager, and no published background picture.
TEST_F(ScreenshotSessionTest, WithACompositorStartedFirstEveryAreaShortcutFilesItsArea) {
  xcb_delete_property(user_->connection(), user_->screen()->root, user_->atom("_XROOTPMAP_ID"));
  user_->sync();
  ASSERT_TRUE(startCompositor());
  ASSERT_TRUE(launchAndSettle()) << output();
  fileThreeAreas();
}

// The panel kept in waiting was made for a desktop without one.
TEST_F(ScreenshotSessionTest, WithACompositorStartedLaterEveryAreaShortcutFilesItsArea) {
  xcb_delete_property(user_->connection(), user_->screen()->root, user_->atom("_XROOTPMAP_ID"));
  user_->sync();
  ASSERT_TRUE(launchAndSettle()) << output();
  ASSERT_TRUE(startCompositor());
  fileThreeAreas();
}

TEST_F(ScreenshotSessionTest, TwoMonitorsFreezeTogether) {
  QProcess xrandr;
  const QString display = QString::fromStdString(display_->name());
  // One output split in two, as a user splits a wide screen: the left half takes the output, so the server
  // no longer adds the whole output as a third monitor (it did while both halves named none, and a third
  // overlay then came up a moment after the two this test waits for).
  for (const QStringList& monitor : {QStringList{"--setmonitor", "Left", "1920/500x2160/560+0+0", "screen"},
                                     QStringList{"--setmonitor", "Right", "1920/500x2160/560+1920+0", "none"}}) {
    xrandr.start(QStringLiteral("xrandr"), QStringList{"-display", display} + monitor);
    ASSERT_TRUE(xrandr.waitForFinished(10'000) && xrandr.exitCode() == 0) << xrandr.readAllStandardError().toStdString();
  }
  user_->moveTo({2500, 600});
  user_->watchMaps();
  launch();
  ASSERT_TRUE(openOverlay(2)) << output();
  auto shown = overlays();
  std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  EXPECT_EQ(shown, (std::vector<QRect>{QRect(0, 0, 1920, 2160), QRect(1920, 0, 1920, 2160)}));
  // The monitor under the pointer freezes first.
  const std::vector<QRect> order = user_->mappedOverlays(running_.processId());
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ((std::vector<QRect>(order.end() - 2, order.end())),
            (std::vector<QRect>{QRect(1920, 0, 1920, 2160), QRect(0, 0, 1920, 2160)}));
  user_->tap(escapeKeysym);
  EXPECT_TRUE(eventually([&] { return overlays().empty() && user_->canGrabKeyboard(); })) << output();
}

// The frame of process `pid`'s visible window titled `title`, from the window manager's point of view.
std::optional<QRect> visibleWindowFrame(qint64 pid, const QString& title) {
  const QString id =
      testsupport::visibleWindows({QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)})
          .value(0);
  if (id.isEmpty()) return std::nullopt;
  QProcess geometry;
  geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
  if (!geometry.waitForFinished(10'000)) return std::nullopt;
  std::map<QString, int> values;
  for (const QString& line : QString::fromLocal8Bit(geometry.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const auto parts = line.split(QLatin1Char('='));
    if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
  }
  return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

// A bare desktop: the root shows its wallpaper, but no background setter published it, so nothing tells what
// lies under the main window. The picture is still taken, without the window, which comes back after.
TEST_F(ScreenshotSessionTest, FullScreenWithTheMainWindowOpenOnABareDesktopLeavesTheWindowOut) {
  xcb_delete_property(user_->connection(), user_->screen()->root, user_->atom("_XROOTPMAP_ID"));
  user_->sync();
  // Past the setup guide, so a plain start opens the main window.
  AppSettings::shared().setValue(AppSettingsKeys::onboardingCompleted, true);
  launch({});
  std::optional<QRect> mainWindow;
  ASSERT_TRUE(eventually([&] { return (mainWindow = visibleWindowFrame(running_.processId(), QStringLiteral("Pictavo"))).has_value(); },
                         std::chrono::seconds(60)))
      << output();
  std::optional<QImage> picture;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Pressed again while the launch has not registered the shortcut yet.
  while (!picture && std::chrono::steady_clock::now() < until) {
    user_->controlAltZ();
    eventually([&] { return (picture = clipboardPicture()).has_value(); }, std::chrono::seconds(10));
  }
  ASSERT_TRUE(picture) << output();
  ASSERT_EQ(picture->size(), QSize(3840, 2160));
  EXPECT_EQ(picture->pixel(mainWindow->center()) & 0xffffff, qRgb(40, 90, 140) & 0xffffff) << output();
  EXPECT_TRUE(eventually([&] { return visibleWindowFrame(running_.processId(), QStringLiteral("Pictavo")).has_value(); }))
      << output();
}

}  // namespace screenshot_session_e2e
}  // namespace
}  // namespace pictavo
