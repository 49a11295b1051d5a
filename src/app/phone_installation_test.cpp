#include "app/phone_installation.h"

#include "app/shell_services.h"
#include "capture/engine/recording/recording_writer.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_window.h"
#include "phone/phone_window_test_support.h"
#include "platform/testing/event_loop.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// While the phone window records, the recorder counts a recording in progress: opening the recording setup
// then warms no encoder beside it.
TEST(PhoneInstallation, ARecordingPhoneHoldsBackTheEncoderWarmUp) {
  installPhoneCapture(ShellServices::shared());
  auto source = std::make_shared<testing::ScriptedSource>();
  source->frame = QImage(QSize(390, 844), QImage::Format_RGB32);
  source->frame.fill(Qt::blue);
  source->list = {{QStringLiteral("adb:a"), QStringLiteral("Phone"), PhoneDevice::Kind::android,
                   PhoneDevice::Connection::usb, true}};
  source->movie = QDir::temp().filePath(QStringLiteral("phone.mp4"));
  PhoneWindowServices::shared().makeSource = [source] { return source; };
  PhoneWindowServices::shared().recording.file = [](const RecordingResult&, const QString&) -> std::expected<QUuid, StoreError> {
    return QUuid::createUuid();
  };
  EXPECT_FALSE(RecordingWriter::isRecordingInProgress());

  PhoneCaptureWindowController::show(AppSettings::shared());
  PhoneCaptureWindowController& phone = *PhoneCaptureWindowController::current();
  ASSERT_TRUE(processEventsUntil([&] { return phone.status().has_value(); }));
  phone.toggleRecording();
  ASSERT_TRUE(phone.isRecording());
  EXPECT_TRUE(RecordingWriter::isRecordingInProgress());
  bool done = false;
  RecordingWriter::warmUp(RecordingOptions{}, [&] { done = true; });
  EXPECT_TRUE(done) << "at once, nothing queued";
  EXPECT_TRUE(RecordingWriter::warmedCodecs().empty());

  phone.toggleRecording();
  ASSERT_TRUE(processEventsUntil([&] { return !phone.isRecording() && !phone.isFinishing(); }));
  EXPECT_FALSE(RecordingWriter::isRecordingInProgress());
}

}  // namespace
}  // namespace pictavo
