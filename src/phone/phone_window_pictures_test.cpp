// Pictures of the phone window in each of its states, side by side in one sheet, for people to look at.
#include "foundation/widgets/layout/accessibility_audit.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_settings.h"
#include "phone/phone_window.h"
#include "phone/phone_window_controls.h"
#include "phone/phone_window_test_support.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/motion/animations.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QPainter>
#include <QAbstractButton>
#include <QEnterEvent>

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

// A grab once the fades of the last change have run out.
QImage settled(QWidget* widget) {
  const auto fading = [widget] {
    QList<QWidget*> views = widget->findChildren<QWidget*>();
    views.push_back(widget);
    for (const QWidget* view : views) {
      for (const char* key : {"rec.crossFade", "rec.appear.opacity", "rec.appear.transform"}) {
        if (Animations::find(view, QString::fromLatin1(key))) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(processEventsUntil([&] { return !fading(); }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return widget->grab().toImage();
}

TEST(PhoneWindowPictures, EveryState) {
  const KeptPhoneWindowState kept;
  // The window is dark whatever the desktop's appearance: drawn here on a light desktop.
  SystemAppearance::setCurrent({.dark = false, .reduceMotion = true});
  auto source = std::make_shared<ScriptedSource>();
  source->frame = phoneScreen();
  source->holdShows = true;
  source->recordsOnPhone = false;
  auto& services = PhoneWindowServices::shared();
  services.makeSource = [source] { return source; };
  services.deliverScreenshot = [](const CaptureDocument&) {};
  AppSettings& settings = AppSettings::shared();
  settings.setValue(PhoneSettings::frameColorIndex, 1);

  std::vector<QImage> shots;
  PhoneCaptureWindowController::show(settings);
  PhoneCaptureWindowController& controller = *PhoneCaptureWindowController::current();
  QWidget* window = controller.window();
  // Each state is drawn whole: nothing cut short, nothing over anything but the panel meant to lie on top.
  // The panel lies over the stage, and the compact timer over the controls' scrim.
  QStringList onTop = {QStringLiteral("phone.settings.panel"), QStringLiteral("phone.compact.timer")};
  for (const QWidget* part : window->findChild<QWidget*>(QStringLiteral("phone.settings.panel"))->findChildren<QWidget*>()) {
    if (!part->objectName().isEmpty()) onTop << part->objectName();
  }
  const auto shoot = [&](const char* state) {
    shots.push_back(settled(window));
    EXPECT_EQ(layoutProblems(window, onTop).join(u'\n').toStdString(), "") << state;
    EXPECT_EQ(accessibilityProblems(window).join(u'\n').toStdString(), "") << state;
  };
  shoot("empty");

  source->list = {{QStringLiteral("adb:R58M1"), QStringLiteral("Pixel 8"), PhoneDevice::Kind::android,
                   PhoneDevice::Connection::usb, true, QSize(1170, 2532), 3.0}};
  source->onDevicesChanged();
  shoot("connecting");
  source->pendingShow(PhoneError{PhoneError::Kind::notAuthorized, {}});
  shoot("failed");
  source->holdShows = false;
  controller.connect(source->list.front());
  shoot("live");
  controller.toggleRecording();
  shoot("recording");
  controller.togglePause();
  shoot("paused");
  controller.toggleRecording();
  ASSERT_TRUE(processEventsUntil([&] { return !controller.isFinishing(); }, std::chrono::minutes(2)));
  window->findChild<QAbstractButton*>(QStringLiteral("phone.settings"))->click();
  shoot("settings panel");
  window->findChild<QAbstractButton*>(QStringLiteral("phone.settings"))->click();
  controller.takeScreenshot();
  ASSERT_TRUE(processEventsUntil(
      [&] { return window->findChild<QWidget*>(QStringLiteral("phone.thumbnail"))->isVisibleTo(window); }));
  shoot("thumbnail card");
  window->findChild<QAbstractButton*>(QStringLiteral("phone.compact"))->click();
  shoot("compact");
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), window->mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(window, &enter);
  shoot("compact with its controls");
  controller.toggleRecording();
  shoot("compact, recording");
  controller.toggleRecording();
  ASSERT_TRUE(processEventsUntil([&] { return !controller.isFinishing(); }, std::chrono::minutes(2)));

  const QString path = picturePath(QStringLiteral("phone-window.png"));
  EXPECT_TRUE(sideBySide(shots).save(path)) << path.toStdString();
}

// Every control of the window in each of its looks, a row each.
TEST(PhoneWindowPictures, Controls) {
  const KeptPhoneWindowState kept;
  SystemAppearance::setCurrent({.dark = true, .reduceMotion = true});
  QWidget sheet;
  sheet.setAttribute(Qt::WA_StyledBackground);
  sheet.setStyleSheet(QStringLiteral("background: #17181C;"));
  std::vector<QImage> rows;
  // Rest, hovered, pressed, disabled.
  const auto looks = [&](const std::function<QAbstractButton*(QWidget*)>& make) {
    std::vector<QImage> row;
    for (int look = 0; look < 4; ++look) {
      QWidget cell(&sheet);
      cell.setAttribute(Qt::WA_StyledBackground);
      cell.setStyleSheet(QStringLiteral("background: #17181C;"));
      QAbstractButton* button = make(&cell);
      button->resize(button->sizeHint());
      cell.resize(button->width() + 16, button->height() + 16);
      button->move(8, 8);
      cell.show();
      if (look == 1) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(button, &enter);
      }
      button->setDown(look == 2);
      button->setEnabled(look != 3);
      row.push_back(settled(&cell));
    }
    rows.push_back(sideBySide(row));
  };
  using Bar = PhoneBarButton::Kind;
  looks([](QWidget* p) { return new PhoneBarButton(Bar::neutral, "Screenshot", "camera.viewfinder", "⌘S", p); });
  looks([](QWidget* p) { return new PhoneBarButton(Bar::record, "Record", std::nullopt, "⌘R", p); });
  looks([](QWidget* p) { return new PhoneBarButton(Bar::stop, "Stop", std::nullopt, "⌘R", p); });
  looks([](QWidget* p) { return new PhoneBarButton(Bar::neutral, "Pause", "pause.fill", std::nullopt, p); });
  using Style = PhoneCompactButton::Style;
  looks([](QWidget* p) { return new PhoneCompactButton(Style::round, "pin.fill", QString(), "Keep on top", p); });
  looks([](QWidget* p) {
    auto* pin = new PhoneCompactButton(Style::round, "pin.fill", QString(), "Keep on top", p);
    pin->setOn(true);
    return pin;
  });
  looks([](QWidget* p) { return new PhoneCompactButton(Style::well, "camera.viewfinder", QString(), "Screenshot", p); });
  looks([](QWidget* p) { return new PhoneCompactButton(Style::record, std::nullopt, "Record", std::nullopt, p); });
  looks([](QWidget* p) { return new PhoneCompactButton(Style::stop, std::nullopt, "Stop", std::nullopt, p); });
  looks([](QWidget* p) {
    return new PhoneCompactButton(Style::accent, "arrow.down.right.and.arrow.up.left", "Compact", "Compact mode", p);
  });
  looks([](QWidget* p) {
    auto* picker = new PhoneDevicePicker(p);
    picker->setDevice("Ada's iPhone", "iphone", true);
    return picker;
  });
  looks([](QWidget* p) {
    auto* picker = new PhoneDevicePicker(p);
    picker->setDevice("No device", "iphone", false);
    return picker;
  });
  std::vector<QImage> timers;
  for (const bool compact : {false, true}) {
    for (const double seconds : {65.0, 3725.0}) {
      QWidget cell(&sheet);
      cell.setAttribute(Qt::WA_StyledBackground);
      cell.setStyleSheet(QStringLiteral("background: #17181C;"));
      auto* chip = new PhoneTimerChip(compact, &cell);
      chip->setSeconds(seconds);
      chip->resize(chip->sizeHint());
      chip->move(8, 8);
      cell.resize(chip->width() + 16, chip->height() + 16);
      cell.show();
      timers.push_back(settled(&cell));
    }
  }
  rows.push_back(sideBySide(timers));
  int width = 0;
  int height = 0;
  for (const QImage& row : rows) {
    width = std::max(width, row.width());
    height += row.height();
  }
  QImage sheetImage(QSize(width, height), QImage::Format_ARGB32_Premultiplied);
  sheetImage.fill(QColor(0x17, 0x18, 0x1C));
  QPainter painter(&sheetImage);
  int y = 0;
  for (const QImage& row : rows) {
    painter.drawImage(0, y, row);
    y += row.height();
  }
  painter.end();
  const QString path = picturePath(QStringLiteral("phone-controls.png"));
  EXPECT_TRUE(sheetImage.save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo::testing
