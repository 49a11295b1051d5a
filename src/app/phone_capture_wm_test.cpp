// Phone capture with the built `Pictavo` as a user makes it, against a fake `adb` that logs its arguments: the
// tray's Phone… opens the window, which lists the phone and goes live; Ctrl+S files the phone's picture in its
// frame, Ctrl+R twice files the phone's own recording with its events, and `pictavo phones` lists the phone.
#include "app/recording_e2e_support.h"
#include "foundation/actions/app_action.h"
#include "foundation/raw_value.h"
#include "imagelib/bridge/image_compression.h"
#include "phone/phone_bezel.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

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

// A phone on USB debugging: its listing, density and screenshots, and a screen recorder that runs until told to
// stop; `pull` hands over a movie made with ffmpeg.
struct FakeAdb {
  QTemporaryDir folder;

  bool write() {
    if (!phoneScreen().save(folder.filePath(QStringLiteral("screen.png")))) return false;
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
  "devices -l") printf 'List of devices attached\nR58M1 device usb:1-1 product:shiba model:Pixel_8 transport_id:2\n' ;;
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
  QString log() const {
    QFile file(folder.filePath(QStringLiteral("adb.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

TEST(PhoneCaptureWmTest, TheTraysPhoneWindowFilesScreenshotsAndRecordingsOfAnAndroidPhone) {
  FakeAdb adb;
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
  const auto events = RecordingEvents::load(movies.front().parent_path() / RecordingEvents::fileName);
  ASSERT_TRUE(events) << output();
  EXPECT_EQ(events->source.kind, RecordingEvents::SourceKind::phone);
  EXPECT_EQ(events->source.app, QStringLiteral("Pixel 8"));
  EXPECT_TRUE(adb.log().contains(QStringLiteral("-s R58M1 shell rm -f /sdcard/pictavo-"))) << adb.log().toStdString();

  const CommandRun phones = pictavoCommand({QStringLiteral("phones"), QStringLiteral("--json")});
  EXPECT_EQ(phones.exitCode, 0) << phones.output;
  EXPECT_NE(phones.output.find("Pixel 8"), std::string::npos) << phones.output;
}

}  // namespace
}  // namespace pictavo
