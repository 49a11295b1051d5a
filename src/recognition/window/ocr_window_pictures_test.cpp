// Pictures of the recognised-text window in each state, light and dark, for people to look at.
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "platform/testing/event_loop.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/window/ocr_image_canvas.h"
#include "recognition/window/ocr_window_controller.h"
#include "recognition/window/testing/ocr_window_screenshot.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace pictavo {
namespace {

using Kind = OCRWindowController::State::Kind;

TEST(OCRWindowPictures, EachStateLightAndDark) {
  const QImage screenshot = testing::ocrScreenshot();
  ASSERT_FALSE(screenshot.isNull()) << "qrencode did not run";
  // Outcomes are where the text was drawn: the end-to-end test reads it for real.
  const auto read = std::optional(testing::ocrScreenshotContents());
  const QImage tall = testing::ocrTallCapture();
  const auto tallRead = std::optional(testing::ocrTallCaptureContents());

  // Each picture's run answers with a fixed outcome; the recognising picture's run waits for the gate.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
    auto snap = [&](const QString& state, const Recognized<CaptureRecognitionResult>& outcome, const QImage& image,
                    const std::function<void(OCRWindowController&)>& after = {}) {
      OCRWindowController controller(AppSettings::shared(),
                                     [outcome, gate, waits = state == QStringLiteral("recognizing")](
                                         const QImage&, const RecognitionLanguages&, RecognitionCancellation& token) {
                                       while (waits && !gate->load() && !token.isCancelled()) QThread::msleep(10);
                                       return outcome;
                                     });
      controller.show(image, QStringLiteral("Screenshot"));
      if (state != QStringLiteral("recognizing")) {
        ASSERT_TRUE(processEventsUntil([&] { return controller.state().kind != Kind::recognizing; }));
      }
      if (after) after(controller);
      processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
      EXPECT_EQ(accessibilityProblems(controller.window()).join(u'\n').toStdString(), "") << state.toStdString();
      const QString path = testing::picturePath(QStringLiteral("ocr-window-%1-%2.png").arg(state, appearance));
      EXPECT_TRUE(controller.window()->grab().toImage().save(path)) << path.toStdString();
    };
    snap(QStringLiteral("recognizing"), *read, screenshot);
    snap(QStringLiteral("done"), *read, screenshot, [](OCRWindowController& c) { c.selectBlock(1, true); });
    snap(QStringLiteral("qr"), CaptureRecognitionResult{{}, read->codes}, screenshot);
    snap(QStringLiteral("empty"), CaptureRecognitionResult::empty(), screenshot);
    snap(QStringLiteral("failed"), std::unexpected(RecognitionError::stalled()), screenshot);
    snap(QStringLiteral("tall"), *tallRead, tall, [](OCRWindowController& c) {
      c.canvas()->setScrollOffset(900);
      c.selectBlock(20, false);
    });
  }
  gate->store(true);
  SystemAppearance::setCurrent({});
}

}  // namespace
}  // namespace pictavo
