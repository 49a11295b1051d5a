// Captures mixed with our own windows opening, closing and sliding on sway, as a user works there: none is
// refused, no picture holds one of our windows, and afterwards every kind of capture still works.
#include "app/own_windows_mix_wayland.h"
#include "app/tk_window.h"

#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"
#include "recording/session/recording_settings.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MixCapture;
using testsupport::runTool;

std::string tail(const std::string& log) { return log.size() > 4000 ? log.substr(log.size() - 4000) : log; }

TEST(OwnWindowsMixedWaylandTest, CapturesBetweenOurWindowsOpeningClosingAndSlidingAreNeverRefusedNorStuck) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  const testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  AppSettings& settings = AppSettings::shared();
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);
  settings.setAllowMCP(true);
  settings.setAllowMCPRecording(true);
  settings.setShowQuickOverlay(true);
  settings.setRecordingShowsQuickOverlay(true);
  settings.setRecordingSavesToFolder(false);
  RecordingOptions options;
  options.countdown = 0;
  options.recordsSystemAudio = false;
  options.microphoneID.reset();
  options.showsCamera = false;
  RecordingSettings::setRecordingOptions(settings, options);
  testsupport::forgetShownShortcutNotice(settings.defaults());

  // Another program's words, floating where none of our cards stand.
  const QImage wallpaper = testsupport::waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());
  const QRect words(120, 300, 460, 120);
  testsupport::TkWindow other;
  ASSERT_TRUE(other.start(QStringLiteral("Words"),
                          "wm title . Words\nlabel .l -text HARBOUR -font {Helvetica 54 bold} -bg white -fg black\n"
                          "pack .l -fill both -expand 1\n", false))
      << other.error;
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"),
                      {QStringLiteral("[title=\"^Words$\"] floating enable, resize set %1 %2, move absolute position %3 %4")
                           .arg(words.width()).arg(words.height()).arg(words.x()).arg(words.y())}).ok);
  std::string error;
  const std::unique_ptr<testing::VirtualPointer> pointer =
      testing::VirtualPointer::attach(wallpaper.width(), wallpaper.height(), &error);
  ASSERT_TRUE(pointer) << error;
  ASSERT_TRUE(pointer->moveTo(wallpaper.width() / 2 + 200, wallpaper.height() - 60));
  QImage desktop, last;
  ASSERT_TRUE(testsupport::eventually([&] {
    desktop = testsupport::waylandScreen();
    const bool still = !desktop.isNull() && desktop == last && desktop != wallpaper;
    last = desktop;
    return still;
  }, std::chrono::seconds(20)));

  testsupport::RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  testsupport::SwayMix mix(running, *pointer, desktop, words, QStringLiteral("HARBOUR"));
  ASSERT_TRUE(mix.bindKeys());
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << running.output();

  int refused = 0;
  for (int n = 0; n < testsupport::SwayMix::kCycle; ++n) {
    const MixCapture done = mix.step(n);
    refused += done.outcome == MixCapture::Outcome::refused;
    EXPECT_TRUE(done.outcome == MixCapture::Outcome::taken && done.detail.empty())
        << "step " << n << ": " << done.what << ": " << done.detail << "\n" << tail(running.output());
  }
  EXPECT_EQ(refused, 0);
  for (const MixCapture& done : mix.everyKindOnce()) {
    EXPECT_TRUE(done.outcome == MixCapture::Outcome::taken && done.detail.empty())
        << "after the mix, " << done.what << ": " << done.detail << "\n" << tail(running.output());
  }
  EXPECT_TRUE(running.isRunning()) << tail(running.output());
}

}  // namespace
}  // namespace pictavo
