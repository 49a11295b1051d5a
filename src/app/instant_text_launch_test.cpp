// Instant text as start-up wires it: the application's recogniser reads the capture, QR codes included, in the
// user's languages and with their line-break setting, and the result lands on the clipboard.
#include "app/built_application.h"
#include "app/recognition_launch.h"
#include "capture/session/session_services.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "recognition/ocr_language_choice.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/testing/recognition_images.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class InstantTextLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString application = testsupport::builtApplication();
    if (application.isEmpty()) GTEST_SKIP() << "Pictavo is not built";
    RecognitionHelper::setExecutableForTesting(application.toStdString());
    installRecognition();
    installTextCapture();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }
  void TearDown() override { RecognitionHelper::resetForTesting(); }

  // Copies as a text capture with copying at once on does, and waits for the clipboard to change.
  QString copied(const QImage& image) {
    SessionServices::shared().copyText(image, ClipboardRequest::begin());
    processEventsUntil([] { return QGuiApplication::clipboard()->text() != QStringLiteral("before"); },
                       std::chrono::seconds(120));
    return QGuiApplication::clipboard()->text();
  }

  static QString toastTitle() {
    HUDPanel* panel = Toast::panel();
    auto* title = panel ? panel->findChild<QLabel*>(QStringLiteral("toast.title")) : nullptr;
    return title ? title->text() : QString();
  }
};

TEST_F(InstantTextLaunchTest, AQRCodeAloneIsCopiedWithItsLink) {
  const QImage code = testing::encodedQRCode(QStringLiteral("https://example.org/invoice"), 4);
  ASSERT_FALSE(code.isNull()) << "qrencode did not run";
  EXPECT_EQ(copied(testing::placed(code, QSize(400, 300), QPoint(100, 60))), QStringLiteral("https://example.org/invoice"));
  EXPECT_EQ(toastTitle(), QStringLiteral("Text Copied"));
}

TEST_F(InstantTextLaunchTest, LinesFollowTheLineBreakSetting) {
  const QImage page = testing::renderedLines({QStringLiteral("Invoice 2024"), QStringLiteral("Total due today")}, 32,
                                             false, 700, 44);
  const std::pair<bool, QString> rows[] = {{true, QStringLiteral("\n")}, {false, QStringLiteral(" ")}};
  for (const auto& [keeps, joint] : rows) {
    AppSettings::shared().setValue(OCRSettings::keepsLineBreaks, keeps);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QString text = copied(page);
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice 2024") + joint + QStringLiteral("Total"))) << text.toStdString();
  }
}

}  // namespace
}  // namespace pictavo
