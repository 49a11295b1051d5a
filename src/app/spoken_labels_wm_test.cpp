// Spoken labels in the built application, as a user makes one: Alt+Z, a drag, the arrow tool by its key, an
// arrow drawn, a phrase spoken into the microphone (espeak-ng into a private sound server whose default source
// hears it), and Return: the picture on the clipboard carries the phrase beside the arrow, as tesseract reads it.
#include "app/recording_e2e_support.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/private_sound_server.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// Whether a program records from the sound server now, as the listening microphone does; the remapping
// module's own stream names no application.
bool microphoneOpen() {
  return runTool(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")})
      .output.contains("application.name");
}

TEST(SpokenLabelsWmTest, ASpokenPhraseBecomesTheArrowsLabelInTheCopiedPicture) {
  // A microphone that hears what plays into the sink: its monitor, remapped so that it counts as an input.
  testing::PrivateSoundServer pulse({QStringLiteral("module-remap-source master=test.monitor source_name=microphone")});
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ASSERT_TRUE(runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("microphone")}).ok);
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  CompressionSettings::setCompressImages(settings, false);
  // The free model reads synthetic speech badly: the recogniser expects one of a few phrases.
  qputenv("PICTAVO_TEST_SPEECH_GRAMMAR",
          "#JSGF V1.0; grammar label; public <label> = go forward ten meters | turn left here | stop;");

  testing::OtherXClient viewer;
  QImage white(900, 600, QImage::Format_RGB32);
  white.fill(Qt::white);
  const xcb_window_t page = viewer.pictureWindow(QRect(200, 200, 900, 600), white);
  viewer.setClassAndTitle(page, "Viewer", QStringLiteral("Page"));
  viewer.map(page);
  ASSERT_TRUE(eventually([&] { return viewer.framed(page); }));
  xcb_connection_t* c = viewer.connection();
  auto* placed = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, page, viewer.screen()->root, 0, 0), nullptr);
  ASSERT_NE(placed, nullptr);
  const QPoint origin(placed->dst_x, placed->dst_y);
  std::free(placed);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  for (int attempt = 0; attempt < 8 && !keyboardTaken(); ++attempt) {
    pressKeys(QStringLiteral("alt+z"));
    eventually(keyboardTaken, std::chrono::seconds(5));
  }
  ASSERT_TRUE(keyboardTaken()) << running.output();
  const QRect area(origin + QPoint(50, 50), QSize(800, 500));
  drag(area.topLeft(), area.bottomRight());
  pressKeys(QStringLiteral("a"));
  const QPoint tail = area.topLeft() + QPoint(120, 380), head = area.topLeft() + QPoint(300, 260);
  // The arrow's end starts the listening: the microphone opens.
  for (int attempt = 0; attempt < 3 && !microphoneOpen(); ++attempt) {
    drag(tail + QPoint(0, attempt * 40), head + QPoint(0, attempt * 40));
    eventually(microphoneOpen, std::chrono::seconds(10));
  }
  ASSERT_TRUE(microphoneOpen()) << running.output();
  // The phrase after 0.7 s of quiet, as a person draws breath, so that the listening hears it whole.
  QTemporaryDir sounds;
  const QString voice = sounds.filePath(QStringLiteral("voice.wav")), spoken = sounds.filePath(QStringLiteral("spoken.wav"));
  ASSERT_TRUE(runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us+klatt"), QStringLiteral("-s"),
                                                    QStringLiteral("150"), QStringLiteral("-w"), voice,
                                                    QStringLiteral("go forward ten meters")})
                  .ok);
  ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), voice,
                                                 QStringLiteral("-af"), QStringLiteral("adelay=700"), spoken})
                  .ok);
  ASSERT_TRUE(runTool(QStringLiteral("paplay"), {spoken}).ok);
  // Quiet after the phrase ends the listening.
  ASSERT_TRUE(eventually([] { return !microphoneOpen(); }, std::chrono::seconds(20))) << running.output();
  pressKeys(QStringLiteral("Return"));

  QTemporaryDir folder;
  const QString copied = folder.filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(eventually([&] {
    const ToolRun png = runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                          QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
    QImage image;
    return png.ok && image.loadFromData(png.output, "PNG") && image.save(copied);
  }, std::chrono::seconds(30))) << running.output();
  const ToolRun read = runTool(QStringLiteral("tesseract"), {copied, QStringLiteral("-")}, 60'000);
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(QString::fromUtf8(read.output).simplified().contains(QStringLiteral("go forward ten meters"), Qt::CaseInsensitive))
      << read.output.toStdString() << running.output();
}

}  // namespace
}  // namespace pictavo
