// Phone capture with the built `Pictavo` as a user makes it, against a fake `adb` that logs its arguments: the
// tray's Phone… opens the window, which lists the phone and goes live; Ctrl+S files the phone's picture in its
// frame, Ctrl+R twice files the phone's own recording with its events, and `pictavo phones` lists the phone. The
// compact window shows the phone, moves, resizes and returns by hand, and a phone taken off the cable ends its
// recording.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "foundation/actions/app_action.h"
#include "foundation/raw_value.h"
#include "imagelib/bridge/image_compression.h"
#include "phone/phone_bezel.h"
#include "phone/phone_compact_geometry.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/removed_paths.h"

#include <QGuiApplication>
#include <QScreen>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

QImage phoneScreen() {
  QImage screen(QSize(1170, 2532), QImage::Format_RGB32);
  screen.fill(QColor(0x2E, 0x5B, 0xD0));
  QPainter painter(&screen);
  for (int row = 0; row < 8; ++row)
    painter.fillRect(QRect(100, 200 + row * 280, 970, 160), QColor::fromHsv(row * 40, 180, 230));
  return screen;
}

// Whether `window` shows the phone's picture in its own pixels as the X server holds them: a window that was never
// painted holds black or what lay behind it.
bool showsPhone(const ShownWindow& window) {
  testing::OtherXClient x;
  const auto id = xcb_window_t(window.id.toULong());
  auto* geometry = xcb_get_geometry_reply(x.connection(), xcb_get_geometry(x.connection(), id), nullptr);
  if (!geometry) return false;
  const int width = geometry->width, height = geometry->height;
  std::free(geometry);
  auto* reply = xcb_get_image_reply(
      x.connection(),
      xcb_get_image(x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, std::uint16_t(width), std::uint16_t(height), ~0u),
      nullptr);
  int blue = 0;
  if (reply && xcb_get_image_data_length(reply) >= width * height * 4) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    for (int i = 0; i < width * height; ++i) {
      const QRgb p = pixels[i];
      blue += std::abs(qRed(p) - 0x2E) < 10 && std::abs(qGreen(p) - 0x5B) < 10 && std::abs(qBlue(p) - 0xD0) < 10;
    }
  }
  std::free(reply);
  return blue > width * height / 20;
}

// A phone on USB debugging: its listing, density and screenshots, and a screen recorder that runs until told to
// stop; `pull` hands over a movie made with ffmpeg.
struct FakeAdb {
  QTemporaryDir folder;

  bool write() {
    if (!phoneScreen().save(folder.filePath(QStringLiteral("screen.png")))) return false;
    if (!plugIn(true)) return false;
    const ToolRun movie = runTool(QStringLiteral("ffmpeg"),
                                  {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=234x506:rate=30", "-t", "2",
                                   "-pix_fmt", "yuv420p", folder.filePath(QStringLiteral("movie.mp4"))},
                                  120'000);
    if (!movie.ok) return false;
    QFile script(folder.filePath(QStringLiteral("adb")));
    if (!script.open(QIODevice::WriteOnly)) return false;
    script.write(QStringLiteral(R"sh(#!/bin/sh
dir='%1'
echo "$*" >> "$dir/adb.log"
case "$*" in
  "devices -l") printf 'List of devices attached\n'; cat "$dir/devices" ;;
  *"wm density") echo 'Physical density: 420' ;;
  *"screencap -p") cat "$dir/screen.png" ;;
  *"shell screenrecord"*) echo $$ > "$dir/recorder.pid"; trap 'exit 0' INT; while :; do sleep 0.1; done ;;
  *"pkill -INT screenrecord") kill -INT "$(cat "$dir/recorder.pid")" ;;
  *" pull "*) cp "$dir/movie.mp4" "$5" ;;
esac
)sh")
                     .arg(folder.path())
                     .toUtf8());
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The phone on the cable, or taken off it.
  bool plugIn(bool plugged) {
    QFile devices(folder.filePath(QStringLiteral("devices")));
    if (!devices.open(QIODevice::WriteOnly)) return false;
    if (plugged) devices.write("R58M1 device usb:1-1 product:shiba model:Pixel_8 transport_id:2\n");
    return true;
  }
  QString log() const {
    QFile file(folder.filePath(QStringLiteral("adb.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

void useFakeAdb(FakeAdb& adb) {
  ASSERT_TRUE(adb.write());
  qputenv("PATH", adb.folder.path().toLocal8Bit() + ":" + qgetenv("PATH"));
  qunsetenv("ANDROID_HOME");
  qunsetenv("ANDROID_SDK_ROOT");
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);
  setRecordingSettings(0, false);
  settings.setAllowMCP(true);
}

TEST(PhoneCaptureWmTest, TheTraysPhoneWindowFilesScreenshotsAndRecordingsOfAnAndroidPhone) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  FakeAdb adb;
  useFakeAdb(adb);

  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.") + rawValue(AppAction::phone))) << output();
  std::optional<ShownWindow> window;
  ASSERT_TRUE(eventually(
      [&] {
        return (window =
                    windowWhere(running.pid(), [](const QRect& r) { return r.width() >= 400 && r.height() >= 700; }))
            .has_value();
      },
      std::chrono::seconds(30)))
      << output();
  // Live: the preview keeps asking the phone for its screen.
  ASSERT_TRUE(eventually([&] { return adb.log().count(QStringLiteral("screencap")) >= 3; }, std::chrono::seconds(30)))
      << adb.log().toStdString() << output();

  click(window->frame.center());
  pressKeys(QStringLiteral("ctrl+s"));
  std::vector<std::filesystem::path> pictures;
  ASSERT_TRUE(eventually(
      [&] { return !(pictures = filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).empty(); },
      std::chrono::seconds(60)))
      << output();
  const QImage filed(QString::fromStdString(pictures.front().string()));
  const PhoneDevice phone{QStringLiteral("adb:R58M1"), QStringLiteral("Pixel 8"), PhoneDevice::Kind::android};
  const QImage framed = PhoneScreenshot::render(phoneScreen(), phone, true, PhoneFrameColor::graphite);
  EXPECT_EQ(filed.size(), QSize(1264, 2626));
  EXPECT_TRUE(samePixels(filed, framed)) << output();

  pressKeys(QStringLiteral("ctrl+r"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(adb.folder.filePath(QStringLiteral("recorder.pid"))); },
                         std::chrono::seconds(30)))
      << adb.log().toStdString() << output();
  pressKeys(QStringLiteral("ctrl+r"));
  std::vector<std::filesystem::path> movies;
  ASSERT_TRUE(eventually(
      [&] {
        movies = filedMovies();
        std::erase_if(movies, [](const std::filesystem::path& movie) { return movie.filename() != "video.mp4"; });
        return !movies.empty();
      },
      std::chrono::seconds(60)))
      << adb.log().toStdString() << output();
  EXPECT_NEAR(probedDuration(movies.front()), 2.0, 0.1);
  // The history's tile gives the size of the movie the phone made, not of the phone's screen.
  std::ifstream metadata(movies.front().parent_path() / "metadata.json");
  const nlohmann::json entry = nlohmann::json::parse(metadata, nullptr, false);
  EXPECT_EQ(entry.value("pixelWidth", 0), 234) << entry.dump();
  EXPECT_EQ(entry.value("pixelHeight", 0), 506) << entry.dump();
  const auto events = RecordingEvents::load(movies.front().parent_path() / RecordingEvents::fileName);
  ASSERT_TRUE(events) << output();
  EXPECT_EQ(events->source.kind, RecordingEvents::SourceKind::phone);
  EXPECT_EQ(events->source.app, QStringLiteral("Pixel 8"));
  EXPECT_TRUE(adb.log().contains(QStringLiteral("-s R58M1 shell rm -f /sdcard/pictavo-"))) << adb.log().toStdString();

  const CommandRun phones = pictavoCommand({QStringLiteral("phones"), QStringLiteral("--json")});
  EXPECT_EQ(phones.exitCode, 0) << phones.output;
  EXPECT_NE(phones.output.find("Pixel 8"), std::string::npos) << phones.output;
}

// The compact window as a hand uses it, and a phone taken off the cable while it records.
TEST(PhoneCaptureWmTest, TheCompactWindowMovesResizesAndReturnsAndAnUnpluggedPhoneStopsItsRecording) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  FakeAdb adb;
  useFakeAdb(adb);
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.") + rawValue(AppAction::phone))) << output();
  std::optional<ShownWindow> window;
  const auto fullWindow = [&] {
    return (window = windowWhere(running.pid(), [](const QRect& r) { return r.width() >= 520; })).has_value();
  };
  ASSERT_TRUE(eventually(fullWindow, std::chrono::seconds(30))) << output();
  ASSERT_TRUE(eventually([&] { return adb.log().count(QStringLiteral("screencap")) >= 3; }, std::chrono::seconds(30)))
      << adb.log().toStdString() << output();

  // Compact: a window of the framed phone's shape.
  click(window->frame.center());
  pressKeys(QStringLiteral("shift+ctrl+m"));
  const QSizeF outer = PhoneCompactGeometry::outerSize(QSizeF(1170, 2532), true);
  const double aspect = outer.width() / outer.height();
  const auto compact = [&] {
    return windowWhere(running.pid(), [&](const QRect& r) {
      return r.width() < 520 && std::abs(double(r.width()) / r.height() - aspect) < 0.02;
    });
  };
  // The switch to compact is animated: a frame counts once two reads in a row find it the same.
  const auto settledCompact = [&]() -> std::optional<ShownWindow> {
    const std::optional<ShownWindow> first = compact();
    const std::optional<ShownWindow> second = first ? compact() : std::nullopt;
    if (!second || second->frame != first->frame) return std::nullopt;
    return second;
  };
  ASSERT_TRUE(eventually([&] { return (window = settledCompact()).has_value(); }, std::chrono::seconds(30))) << output();
  EXPECT_TRUE(eventually([&] { return (window = settledCompact()) && showsPhone(*window); }, std::chrono::seconds(15)))
      << "the compact window shows the phone\n" << output();

  // A drag from the phone's middle moves it; towards the screen's middle, so no edge snaps it.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint middle = window->frame.center();
  const QPoint step(middle.x() < screen.center().x() ? 150 : -150, 0);
  const QRect before = window->frame;
  drag(middle, middle + step);
  // The window follows the moves as the application reads them; a busy machine reads them late, and the frame
  // can stand still for a moment on its way.
  const int target = before.x() + step.x();
  ASSERT_TRUE(eventually([&] { return (window = settledCompact()) && std::abs(window->frame.x() - target) <= 13; },
                         std::chrono::seconds(10)))
      << (window ? window->frame.x() : -1) << " is not near " << target << "\n" << output();
  EXPECT_NEAR(window->frame.x(), target, 13);
  // The same size, give or take the pixel that fitting the shape to the phone's first pictures can round to.
  EXPECT_NEAR(window->frame.width(), before.width(), 1);
  EXPECT_NEAR(window->frame.height(), before.height(), 1);

  // A corner grows it at the phone's shape, the opposite corner staying.
  const QRect moved = window->frame;
  const QPoint corner = moved.bottomRight() - QPoint(6, 6);
  drag(corner, corner + QPoint(0, 60));
  ASSERT_TRUE(eventually([&] { return (window = settledCompact()) && window->frame.height() != moved.height(); },
                         std::chrono::seconds(10)))
      << output();
  EXPECT_GT(window->frame.height(), moved.height());
  EXPECT_NEAR(window->frame.x(), moved.x(), 2);
  EXPECT_NEAR(window->frame.y(), moved.y(), 2);

  // A double click brings the full window back.
  movePointer(window->frame.center());
  xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
           QStringLiteral("80"), QStringLiteral("1")});
  ASSERT_TRUE(eventually(fullWindow, std::chrono::seconds(30))) << output();
  EXPECT_TRUE(eventually([&] { return fullWindow() && showsPhone(*window); }, std::chrono::seconds(15)))
      << "the full window shows the phone again\n" << output();

  // Recording on the phone, then the cable comes out: the recording ends at once, and nothing is kept (movies an
  // earlier test in this process filed stay as they were).
  const std::vector<std::filesystem::path> moviesBefore = filedMovies();
  click(window->frame.center());
  pressKeys(QStringLiteral("ctrl+r"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(adb.folder.filePath(QStringLiteral("recorder.pid"))); },
                         std::chrono::seconds(30)))
      << adb.log().toStdString() << output();
  const std::size_t windows = shownWindows(running.pid()).size();
  ASSERT_TRUE(adb.plugIn(false));
  ASSERT_TRUE(eventually([&] { return adb.log().contains(QStringLiteral("pkill -INT screenrecord")); },
                         std::chrono::seconds(15)))
      << adb.log().toStdString() << output();
  // The stop says at once that the movie stayed on the phone: a notice card comes up beside the window.
  EXPECT_TRUE(eventually([&] { return shownWindows(running.pid()).size() > windows; }, std::chrono::seconds(15)))
      << output();
  // Back on the cable, the window shows the phone again without a click.
  const qsizetype shots = adb.log().count(QStringLiteral("screencap"));
  ASSERT_TRUE(adb.plugIn(true));
  ASSERT_TRUE(eventually([&] { return adb.log().count(QStringLiteral("screencap")) >= shots + 3; },
                         std::chrono::seconds(30)))
      << adb.log().toStdString() << output();
  EXPECT_EQ(filedMovies(), moviesBefore);
}

// As a screen reader reads the window: the device menu's choice of the phone already shown, and the compact
// window's controls, shown while it runs, each button by its name.
TEST(PhoneCaptureWmTest, AScreenReaderChoosesTheShownPhoneAndHearsTheCompactControlsByName) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  FakeAdb adb;
  useFakeAdb(adb);
  TrayHost tray;
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start();
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  ASSERT_TRUE(started) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.") + rawValue(AppAction::phone))) << output();
  std::optional<ShownWindow> window;
  ASSERT_TRUE(eventually(
      [&] {
        return (window = windowWhere(running.pid(), [](const QRect& r) { return r.width() >= 520; })).has_value();
      },
      std::chrono::seconds(30)))
      << output();
  ASSERT_TRUE(eventually([&] { return adb.log().count(QStringLiteral("screencap")) >= 3; }, std::chrono::seconds(30)))
      << adb.log().toStdString() << output();
  testsupport::AccessibilityBus screenReader;
  // A control by its name; the window, also called "Phone", is far taller than any control.
  const auto element = [&](const QString& name) {
    std::optional<testsupport::AccessibleElement> found;
    eventually(
        [&] {
          found = screenReader.find(QStringLiteral("Pictavo"), [&](const testsupport::AccessibleElement& read) {
            return read.name == name && read.extents.height() < 100;
          });
          return found.has_value();
        },
        std::chrono::seconds(30));
    return found;
  };
  const auto shown = [&](const QString& name) { return element(name).has_value(); };

  // While the phone records, the device menu's choice of that same phone leaves the recording alone.
  click(window->frame.center());
  pressKeys(QStringLiteral("ctrl+r"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(adb.folder.filePath(QStringLiteral("recorder.pid"))); },
                         std::chrono::seconds(30)))
      << adb.log().toStdString() << output();
  const auto picker = element(QStringLiteral("Phone"));
  ASSERT_TRUE(picker) << output();
  // The menu opens under the picker, the shown phone its first item; the recording's clock, ticking on,
  // leaves it open.
  const std::size_t windows = shownWindows(running.pid()).size();
  click(picker->extents.center());
  ASSERT_TRUE(eventually([&] { return shownWindows(running.pid()).size() > windows; }, std::chrono::seconds(10)))
      << output();
  const std::size_t withMenu = shownWindows(running.pid()).size();
  click(QPoint(picker->extents.x() + 60, picker->extents.bottom() + 4 + 16));
  ASSERT_TRUE(eventually([&] { return shownWindows(running.pid()).size() < withMenu; }, std::chrono::seconds(10)))
      << output();
  pressKeys(QStringLiteral("ctrl+r"));
  ASSERT_TRUE(eventually([&] { return !filedMovies().empty(); }, std::chrono::seconds(60)))
      << adb.log().toStdString() << output();
  EXPECT_EQ(adb.log().count(QStringLiteral("shell screenrecord")), 1) << adb.log().toStdString();

  // The settings open as a popover whose frame colours read as radio buttons, the default one checked.
  const auto settingsButton = element(QStringLiteral("Capture Settings"));
  ASSERT_TRUE(settingsButton) << output();
  click(settingsButton->extents.center());
  const auto withRole = [&](const QString& name, const QString& role) {
    std::optional<testsupport::AccessibleElement> found;
    eventually(
        [&] {
          found = screenReader.find(QStringLiteral("Pictavo"), [&](const testsupport::AccessibleElement& read) {
            return read.name == name && screenReader.roleName(read) == role;
          });
          return found.has_value();
        },
        std::chrono::seconds(30));
    return found;
  };
  EXPECT_TRUE(withRole(QStringLiteral("Capture Settings"), QStringLiteral("dialog"))) << output();
  QStringList checkedColours;
  for (const char* colour : {"Graphite", "Silver", "Gold"}) {
    const auto swatch = withRole(QString::fromLatin1(colour), QStringLiteral("radio button"));
    ASSERT_TRUE(swatch) << colour << output();
    if (screenReader.isChecked(*swatch)) checkedColours << QString::fromLatin1(colour);
    EXPECT_NE(screenReader.description(*swatch), QStringLiteral("1")) << colour;
    EXPECT_NE(screenReader.description(*swatch), QStringLiteral("0")) << colour;
  }
  EXPECT_EQ(checkedColours, QStringList{QStringLiteral("Graphite")}) << "the default colour, and it alone";
  click(settingsButton->extents.center());

  click(window->frame.center());
  pressKeys(QStringLiteral("shift+ctrl+m"));
  // No pointer on the window: the controls stay for the screen reader all the same.
  movePointer(QPoint(2, 2));
  for (const char* name : {"Keep on top", "Full window", "Screenshot", "Record"}) {
    EXPECT_TRUE(shown(QString::fromLatin1(name))) << name << output();
  }
  EXPECT_TRUE(withRole(QStringLiteral("Pixel 8"), QStringLiteral("label")))
      << "the name pill is static text" << output();
}

}  // namespace
}  // namespace pictavo
