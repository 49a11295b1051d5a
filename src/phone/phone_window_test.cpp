#include "phone/phone_window.h"
#include "phone/phone_window_test_support.h"

#include "foundation/settings/app_settings.h"
#include "phone/phone_bezel.h"
#include "phone/phone_recorder.h"
#include "phone/phone_compact_geometry.h"
#include "phone/phone_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/testing/event_loop.h"

#include <QLabel>
#include <QAbstractButton>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

class PhoneWindowTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  std::vector<CaptureDocument> delivered;
  std::vector<RecordingResult> filed;
  std::vector<Notice> notices;

  void SetUp() override {
    source->frame = QImage(QSize(1170, 2532), QImage::Format_RGB32);
    source->frame.fill(Qt::blue);
    auto& services = PhoneWindowServices::shared();
    services.makeSource = [this] { return source; };
    services.deliverScreenshot = [this](const CaptureDocument& document) { delivered.push_back(document); };
    services.recording.file = [this](const RecordingResult& recording,
                                     const QString&) -> std::expected<QUuid, QString> {
      filed.push_back(recording);
      return QUuid::createUuid();
    };
    services.recording.showNotice = [this](const Notice& notice) { notices.push_back(notice); };
  }

  PhoneCaptureWindowController& open() {
    PhoneCaptureWindowController::show(AppSettings::shared());
    return *PhoneCaptureWindowController::current();
  }
  QString shownTitle() const {
    return PhoneCaptureWindowController::current()
        ->window()
        ->findChild<QLabel*>(QStringLiteral("phone.message.title"))
        ->text();
  }
};

PhoneDevice listedPhone(const char* id, bool ready = true) {
  return {QString::fromLatin1(id), QString::fromLatin1(id), PhoneDevice::Kind::iPhone, PhoneDevice::Connection::usb,
          ready};
}

TEST_F(PhoneWindowTest, FollowsThePhonesThroughTheirStates) {
  source->holdShows = true;
  PhoneCaptureWindowController& controller = open();
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Empty>(controller.state()));
  EXPECT_EQ(shownTitle(), QStringLiteral("Connect a phone"));

  source->list = {listedPhone("adb:new", false), listedPhone("iphone")};
  source->onDevicesChanged();
  EXPECT_EQ(source->calls.back(), "show iphone");  // the first ready phone
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Connecting>(controller.state()));
  source->pendingShow(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Live>(controller.state()));
  ASSERT_TRUE(controller.status());
  EXPECT_EQ(controller.status()->device.id, QStringLiteral("iphone"));

  source->onError(PhoneError{PhoneError::Kind::disconnected, {}});
  EXPECT_EQ(shownTitle(), QStringLiteral("The phone was disconnected"));
  EXPECT_FALSE(controller.status());
}

TEST_F(PhoneWindowTest, ScreenshotsAreFramedAndDelivered) {
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  ASSERT_TRUE(std::holds_alternative<PhoneCaptureWindowController::Live>(controller.state()));
  controller.takeScreenshot();
  ASSERT_TRUE(processEventsUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered.front().title, QStringLiteral("iphone"));
  // Framed: 1170 × 2532 grows to 1264 × 2626.
  EXPECT_EQ(delivered.front().baseImage()->size(), QSize(1264, 2626));
  auto* card = controller.window()->findChild<QWidget*>(QStringLiteral("phone.thumbnail"));
  ASSERT_TRUE(processEventsUntil([&] { return card->isVisibleTo(controller.window()); }));
  std::optional<QUuid> edited;
  PhoneWindowServices::shared().openCapture = [&](const QUuid& id) { edited = id; };
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.thumbnail.edit"))->click();
  EXPECT_EQ(edited, delivered.front().id);
}

TEST_F(PhoneWindowTest, CompactModeIsRememberedAndShowsOnlyThePhone) {
  source->list = {listedPhone("iphone")};
  PhoneCaptureWindowController& controller = open();
  controller.window()->findChild<QAbstractButton*>(QStringLiteral("phone.compact"))->click();
  EXPECT_TRUE(AppSettings::shared().value(PhoneSettings::compact));
  EXPECT_TRUE(controller.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(controller.window()->findChild<QWidget*>(QStringLiteral("phone.bar"))->isVisibleTo(controller.window()));
  // The window takes the framed phone's shape.
  const QSizeF outer = PhoneCompactGeometry::outerSize(QSizeF(1170, 2532), true);
  EXPECT_NEAR(double(controller.window()->width()) / controller.window()->height(), outer.width() / outer.height(),
              0.01);
  source->onError(PhoneError{PhoneError::Kind::disconnected, {}});  // a message needs the full window
  EXPECT_FALSE(controller.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(PhoneWindowTest, SwitchingPhonesStoresTheRecordingBeforeLettingItsPhoneGo) {
  source->list = {listedPhone("adb:a"), listedPhone("adb:b")};
  source->movie = QDir::temp().filePath(QStringLiteral("movie.mp4"));
  PhoneCaptureWindowController& controller = open();
  controller.toggleRecording();
  ASSERT_TRUE(controller.isRecording());
  source->calls.clear();
  controller.connect(source->list[1]);
  ASSERT_TRUE(processEventsUntil([&] { return !controller.isFinishing(); }));
  EXPECT_EQ(source->calls, (std::vector<std::string>{"stop recording", "show adb:b"}));
  ASSERT_EQ(filed.size(), 1u);
  ASSERT_TRUE(filed.front().eventsURL);
  EXPECT_EQ(filed.front().eventsURL->filename(), "movie.events.json");
  const auto events = RecordingEvents::load(*filed.front().eventsURL);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->source.kind, RecordingEvents::SourceKind::phone);
}

TEST_F(PhoneWindowTest, ClosingDuringARecordingOnThisComputerStoresIt) {
  source->list = {listedPhone("iphone")};
  source->recordsOnPhone = false;
  PhoneCaptureWindowController& controller = open();
  controller.toggleRecording();
  ASSERT_NE(source->handler, nullptr);
  const MediaTime start = MediaTime::now();
  auto* recorder = static_cast<PhoneRecorder*>(source->handler.get());
  for (int frame = 0; frame < 30; ++frame) {
    recorder->appendVideo(source->frame, start + MediaTime::milliseconds(frame * 100));
    ASSERT_TRUE(processEventsUntil([&] { return recorder->isCaughtUp(); }));
  }
  controller.window()->close();
  ASSERT_TRUE(processEventsUntil([&] { return !filed.empty(); }, std::chrono::minutes(2)));
  EXPECT_EQ(source->handler, nullptr);
  EXPECT_EQ(source->calls.back(), "stop");
  EXPECT_TRUE(std::filesystem::exists(filed[0].fileURL));
  EXPECT_NEAR(filed[0].duration, 2.9 + 1.0 / 60, 1e-6);
  EXPECT_EQ(filed[0].pixelSize, QSizeF(1170, 2532));
  ASSERT_TRUE(filed[0].eventsURL);
  EXPECT_TRUE(notices.empty());
  std::filesystem::remove(filed[0].fileURL);
}

TEST_F(PhoneWindowTest, QuittingFilesTheRunningRecordingFirst) {
  source->list = {listedPhone("adb:a")};
  source->movie = QDir::temp().filePath(QStringLiteral("quit.mp4"));
  PhoneCaptureWindowController& controller = open();
  std::optional<bool> idleAnswer;
  controller.finishForQuit([&](bool clean) { idleAnswer = clean; });
  EXPECT_EQ(idleAnswer, true);  // nothing to file
  controller.toggleRecording();
  std::optional<bool> answer;
  controller.finishForQuit([&](bool clean) {
    answer = clean;
    EXPECT_EQ(filed.size(), 1u);
  });
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_FALSE(controller.isRecording());
}

TEST_F(PhoneWindowTest, ClosingStopsTheSource) {
  source->list = {listedPhone("iphone")};
  open().window()->close();
  EXPECT_EQ(source->calls.back(), "stop");
  EXPECT_EQ(PhoneCaptureWindowController::current(), nullptr);
}

}  // namespace
}  // namespace pictavo::testing
