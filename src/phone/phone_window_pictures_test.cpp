// Pictures of the phone window in each of its states, side by side in one sheet, for people to look at.
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_settings.h"
#include "phone/phone_window.h"
#include "phone/phone_window_test_support.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QPainter>
#include <QAbstractButton>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

QImage phoneScreen() {
  QImage screen(QSize(1170, 2532), QImage::Format_RGB32);
  QPainter painter(&screen);
  QLinearGradient sky(0, 0, 0, 2532);
  sky.setColorAt(0, QColor(0x3A, 0x6E, 0xD8));
  sky.setColorAt(1, QColor(0x9B, 0x4F, 0xC9));
  painter.fillRect(screen.rect(), sky);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 4; ++column) {
      painter.setBrush(QColor::fromHsv((row * 4 + column) * 15, 160, 240));
      painter.setPen(Qt::NoPen);
      painter.drawRoundedRect(QRect(90 + column * 260, 300 + row * 300, 200, 200), 46, 46);
    }
  }
  return screen;
}

TEST(PhoneWindowPictures, EveryState) {
  auto source = std::make_shared<ScriptedSource>();
  source->frame = phoneScreen();
  source->holdShows = true;
  auto& services = PhoneWindowServices::shared();
  services.makeSource = [source] { return source; };
  services.deliverScreenshot = [](const CaptureDocument&) {};
  AppSettings& settings = AppSettings::shared();
  settings.setValue(PhoneSettings::frameColorIndex, 1);

  std::vector<QImage> shots;
  PhoneCaptureWindowController::show(settings);
  PhoneCaptureWindowController& controller = *PhoneCaptureWindowController::current();
  QWidget* window = controller.window();
  const auto shoot = [&] {
    QCoreApplication::processEvents();
    shots.push_back(window->grab().toImage());
  };
  shoot();  // empty

  source->list = {{QStringLiteral("adb:R58M1"), QStringLiteral("Pixel 8"), PhoneDevice::Kind::android,
                   PhoneDevice::Connection::usb, true, QSize(1170, 2532), 3.0}};
  source->onDevicesChanged();
  shoot();  // connecting
  source->pendingShow(PhoneError{PhoneError::Kind::notAuthorized, {}});
  shoot();  // failed
  source->holdShows = false;
  controller.connect(source->list.front());
  shoot();  // live
  controller.toggleRecording();
  shoot();  // recording
  controller.toggleRecording();
  window->findChild<QAbstractButton*>(QStringLiteral("phone.settings"))->click();
  shoot();  // settings panel
  window->findChild<QAbstractButton*>(QStringLiteral("phone.settings"))->click();
  controller.takeScreenshot();
  ASSERT_TRUE(processEventsUntil(
      [&] { return window->findChild<QWidget*>(QStringLiteral("phone.thumbnail"))->isVisibleTo(window); }));
  shoot();  // thumbnail card
  window->findChild<QAbstractButton*>(QStringLiteral("phone.compact"))->click();
  shoot();  // compact

  const QString path = picturePath(QStringLiteral("phone-window.png"));
  EXPECT_TRUE(sideBySide(shots).save(path)) << path.toStdString();
  EXPECT_EQ(shots.size(), 8u);
}

}  // namespace
}  // namespace pictavo::testing
