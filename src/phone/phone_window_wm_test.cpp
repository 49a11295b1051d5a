#include "phone/phone_window.h"
#include "phone/phone_window_test_support.h"
#include "phone/phone_window_views.h"

#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <QApplication>
#include <QImage>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo::testing {
namespace {

constexpr QRgb phoneColour = 0x20c040;

// The window's own pixels as the X server holds them, not what Qt last rendered into its back buffer.
QImage serverPixels(OtherXClient& x, xcb_window_t window) {
  auto* geometry = xcb_get_geometry_reply(x.connection(), xcb_get_geometry(x.connection(), window), nullptr);
  if (!geometry) return {};
  const int width = geometry->width;
  const int height = geometry->height;
  std::free(geometry);
  auto* reply = xcb_get_image_reply(
      x.connection(),
      xcb_get_image(x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(width),
                    std::uint16_t(height), ~0u),
      nullptr);
  QImage picture;
  if (reply && xcb_get_image_data_length(reply) >= width * height * 4) {
    picture = QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32).copy();
  }
  std::free(reply);
  return picture;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
}

// Share of the pixels in the middle third of `picture` that show `colour`.
double shareOf(const QImage& picture, QRgb colour) {
  if (picture.isNull()) return 0;
  const QRect middle(picture.width() / 3, picture.height() / 3, picture.width() / 3, picture.height() / 3);
  int found = 0;
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    for (int x = middle.left(); x <= middle.right(); ++x) found += near(picture.pixel(x, y), colour) ? 1 : 0;
  }
  return double(found) / (middle.width() * middle.height());
}

PhoneDevice listedPhone() {
  return {QStringLiteral("iphone"), QStringLiteral("iphone"), PhoneDevice::Kind::iPhone, PhoneDevice::Connection::usb,
          true};
}

TEST(PhoneWindowWmTest, BothWindowsShowThePhoneOnTheScreenAfterEachSwitch) {
  auto source = std::make_shared<ScriptedSource>();
  source->frame = QImage(QSize(1170, 2532), QImage::Format_RGB32);
  source->frame.fill(QColor::fromRgb(phoneColour));
  source->list = {listedPhone()};
  PhoneWindowServices::shared().makeSource = [source] { return source; };

  OtherXClient x;

  PhoneCaptureWindowController::show(AppSettings::shared());
  QWidget* window = PhoneCaptureWindowController::current()->window();
  auto& actions = static_cast<PhoneWindowView*>(window)->actions;
  // The middle of the phone's screen holds its picture, read from the window the server shows now.
  const auto showsPhone = [&] {
    x.sync();
    return shareOf(serverPixels(x, xcb_window_t(window->windowHandle()->winId())), phoneColour) > 0.9;
  };
  ASSERT_TRUE(processEventsUntil(showsPhone)) << "the full window";

  // Into compact mode and out again, twice, as the keys switch it; the second time also put on top or let go.
  for (int round = 0; round < 2; ++round) {
    actions.toggleCompact();
    ASSERT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_TRUE(processEventsUntilAnimationsEnd(*window));
    EXPECT_TRUE(processEventsUntil(showsPhone)) << "the compact window, round " << round;
    if (round == 1) {
      const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      actions.toggleKeepOnTop();
      ASSERT_NE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
      ASSERT_TRUE(processEventsUntilAnimationsEnd(*window));
      EXPECT_TRUE(processEventsUntil(showsPhone)) << "the compact window put on top or let go";
    }

    actions.toggleCompact();
    ASSERT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_TRUE(processEventsUntilAnimationsEnd(*window));
    EXPECT_TRUE(processEventsUntil(showsPhone)) << "the full window, round " << round;
  }
}

}  // namespace
}  // namespace pictavo::testing
