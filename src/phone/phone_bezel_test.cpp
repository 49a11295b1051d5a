#include "phone/phone_bezel.h"

#include "foundation/settings/app_settings.h"
#include "phone/phone_model.h"
#include "phone/phone_settings.h"
#include "phone/phone_window_test_support.h"

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

PhoneDevice device(PhoneDevice::Kind kind, std::optional<double> scale = std::nullopt) {
  return {QStringLiteral("p"),
          QStringLiteral("Ada's phone"),
          kind,
          PhoneDevice::Connection::usb,
          true,
          std::nullopt,
          scale};
}

TEST(PhoneBezel, FramedStillsGrowByTheBezelOnEverySide) {
  struct Case {
    PhoneDevice::Kind kind;
    QSize screen;
    QSize framed;
  };
  const Case cases[] = {
      {PhoneDevice::Kind::iPhone, {1170, 2532}, {1264, 2626}},
      {PhoneDevice::Kind::android, {1080, 2400}, {1166, 2486}},
      {PhoneDevice::Kind::iPad, {1640, 2360}, {1772, 2492}},
      {PhoneDevice::Kind::iPhone, {10, 10}, {10, 10}},
  };
  for (const Case& c : cases) {
    QImage screen(c.screen, QImage::Format_RGB32);
    screen.fill(Qt::green);
    EXPECT_EQ(PhoneScreenshot::render(screen, device(c.kind), true, PhoneFrameColor::graphite).size(), c.framed);
    EXPECT_EQ(PhoneScreenshot::render(screen, device(c.kind), false, PhoneFrameColor::graphite), screen);
  }
}

TEST(PhoneBezel, DrawsTheBodyTheScreenAndClearCorners) {
  QImage screen(QSize(1170, 2532), QImage::Format_RGB32);
  screen.fill(Qt::green);
  const QImage framed = PhoneScreenshot::render(screen, device(PhoneDevice::Kind::iPhone), true, PhoneFrameColor::gold);
  EXPECT_EQ(framed.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(framed.pixelColor(framed.width() - 1, framed.height() - 1).alpha(), 0);
  EXPECT_EQ(framed.pixelColor(framed.width() / 2, framed.height() / 2), QColor(Qt::green));
  EXPECT_EQ(framed.pixelColor(framed.width() / 2, 20), QColor(0xC9, 0xB7, 0x9C));
  // The screen's own rounded corner is clipped: the bezel shows there, not the picture.
  EXPECT_NE(framed.pixelColor(48, 48), QColor(Qt::green));
}

TEST(PhoneBezel, DocumentsUseThePhonesScaleWhenPlausible) {
  struct Case {
    PhoneDevice phone;
    double scale;
  };
  const Case cases[] = {
      {device(PhoneDevice::Kind::iPhone), 3},       {device(PhoneDevice::Kind::iPad), 2},
      {device(PhoneDevice::Kind::android, 0.5), 3}, {device(PhoneDevice::Kind::iPad, 6), 2},
      {device(PhoneDevice::Kind::android, 1), 1},   {device(PhoneDevice::Kind::android, 5), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(PhoneBezel::imageScale(c.phone), c.scale);
  QImage framed(QSize(1264, 2626), QImage::Format_ARGB32_Premultiplied);
  framed.fill(Qt::red);
  const auto document = PhoneScreenshot::document(framed, device(PhoneDevice::Kind::iPhone));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->title, QStringLiteral("Ada's phone"));
  EXPECT_EQ(document->sourceApp, QStringLiteral("Ada's phone"));
}

TEST(PhoneBezel, RecordingEventsDescribeThePhone) {
  const auto events =
      phoneRecordingEvents(device(PhoneDevice::Kind::android, 2.5), PhoneFrameColor::silver, 12.5, QSize(1080, 2400));
  EXPECT_EQ(events.source.kind, RecordingEvents::SourceKind::phone);
  EXPECT_EQ(events.framesPerSecond, 60);
  EXPECT_EQ(events.source.frame, (RecordingEvents::Rect{0, 0, 432, 960}));
  EXPECT_EQ(events.source.device, (RecordingEvents::Device{RecordingEvents::Device::Kind::android,
                                                           RecordingEvents::Device::FrameColor::silver}));
  EXPECT_EQ(events.source.app, QStringLiteral("Ada's phone"));
}

TEST(PhoneModel, DetailNamesTheConnectionAndTheKnownSize) {
  struct Case {
    PhoneDevice phone;
    const char* detail;
  };
  PhoneDevice wifi = device(PhoneDevice::Kind::android);
  wifi.connection = PhoneDevice::Connection::network;
  PhoneDevice sized = device(PhoneDevice::Kind::iPhone);
  sized.pixelSize = QSize(1170, 2532);
  PhoneDevice zero = device(PhoneDevice::Kind::android);
  zero.pixelSize = QSize(0, 100);
  const Case cases[] = {{wifi, "Wi-Fi debugging"}, {sized, "1170 × 2532 · USB"}, {zero, "USB debugging"}};
  for (const Case& c : cases) EXPECT_EQ(phoneDetail(c.phone), QString::fromUtf8(c.detail));
  const PhoneError failed{PhoneError::Kind::failed, QStringLiteral("adb isn't installed.")};
  EXPECT_EQ(phoneErrorTitle(failed), QStringLiteral("The phone's screen can't be shown"));
  EXPECT_EQ(phoneErrorMessage(failed), QStringLiteral("adb isn't installed."));
}

TEST(PhoneModel, SettingsReadDamagedValuesByTheirRules) {
  const KeptSettings kept{AppSettings::shared().defaults()};
  AppSettings& settings = AppSettings::shared();
  struct Case {
    UserDefaults::Value stored;
    PhoneFrameColor color;
  };
  const Case cases[] = {{std::int64_t{7}, PhoneFrameColor::graphite},
                        {std::int64_t{2}, PhoneFrameColor::gold},
                        {QStringLiteral("silver"), PhoneFrameColor::graphite}};
  for (const Case& c : cases) {
    settings.set(c.stored, QStringLiteral("Phone.FrameColor"), false);
    EXPECT_EQ(PhoneSettings::frameColor(settings.value(PhoneSettings::frameColorIndex)), c.color);
  }
  settings.set(UserDefaults::Value{QStringLiteral("no")}, QStringLiteral("Phone.DeviceFrame"), false);
  EXPECT_TRUE(settings.value(PhoneSettings::deviceFrame));
  settings.setValue(PhoneSettings::microphone, std::optional(QStringLiteral("alsa_input.usb")));
  settings.setValue(PhoneSettings::microphone, std::optional<QString>());
  EXPECT_FALSE(settings.stored(QStringLiteral("Phone.Microphone")));
}

}  // namespace
}  // namespace pictavo::testing
