// The tray icon on sway's own bar, clicked once as a user clicks it: the menu opens at the icon, not where the
// pointer last was over one of Pictavo's windows.
#include "app/built_application.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "platform/status_notifier/status_notifier_item.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/virtual_pointer.h"

#include <QDBusConnection>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

using testsupport::eventually;
using testsupport::RunningApplication;
using testsupport::runTool;

constexpr int kBarHeight = 30;

QString runtimeFile(const char* name) {
  return QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")) + u'/' + QString::fromLatin1(name);
}


// Sway's bar along the top, with its tray, for as long as it lives; the desktop of the other tests has none.
struct SwayBar {
  QByteArray original;
  bool started = false;
  bool start() {
    QFile config(runtimeFile("sway.config"));
    if (!config.open(QIODevice::ReadWrite)) return false;
    original = config.readAll();
    config.write("bar {\n  position top\n  height " + QByteArray::number(kBarHeight) +
                 "\n  tray_output *\n  tray_padding 2\n"
                 "  colors {\n    background #202020\n  }\n}\n");
    config.close();
    started = true;
    return runTool(QStringLiteral("swaymsg"), {QStringLiteral("reload")}).ok;
  }
  ~SwayBar() {
    if (!started) return;
    QFile config(runtimeFile("sway.config"));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) config.write(original);
    config.close();
    runTool(QStringLiteral("swaymsg"), {QStringLiteral("reload")});
    // The next test's desktop has neither the bar nor its tray.
    eventually([] { return !StatusNotifierItem::hostAvailable(QDBusConnection::sessionBus()); },
               std::chrono::seconds(20));
  }
};

// The light pixels of the right half of the bar: the tray's only icon.
QRect iconOnBar(const QImage& now) {
  QRect found;
  for (int y = 0; y < kBarHeight; ++y)
    for (int x = now.width() / 2; x < now.width(); ++x)
      if (qGray(now.pixel(x, y)) > 200) found |= QRect(x, y, 1, 1);
  return found;
}

TEST(StatusNotifierTrayWaylandTest, AClickOnTheIconInSwaysBarOpensTheMenuBesideIt) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  const QImage wallpaper = testsupport::waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());
  std::string error;
  const std::unique_ptr<testing::VirtualPointer> pointer =
      testing::VirtualPointer::attach(wallpaper.width(), wallpaper.height(), &error);
  ASSERT_TRUE(pointer) << error;
  // Where a stale pointer would open the menu.
  ASSERT_TRUE(pointer->moveTo(wallpaper.width() / 4, wallpaper.height() * 3 / 4));

  SwayBar bar;
  ASSERT_TRUE(bar.start());
  ASSERT_TRUE(eventually([] { return StatusNotifierItem::hostAvailable(QDBusConnection::sessionBus()); }))
      << "sway's bar hosts no tray";

  const testing::KeptSettings kept{AppSettings::shared().defaults()};  // what the launch writes
  testsupport::forgetShownShortcutNotice(AppSettings::shared().defaults());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // Closed before the click: over the menu's place, it would be taken for the menu.
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
  QImage now;
  QRect icon;
  ASSERT_TRUE(eventually([&] {
    now = testsupport::waylandScreen();
    icon = now.isNull() ? QRect() : iconOnBar(now);
    return icon.width() >= 8 && icon.height() >= 8;
  }, std::chrono::seconds(30))) << "no icon on the bar\n" << output();
  ASSERT_TRUE(now.save(testing::picturePath(QStringLiteral("tray-on-sway-bar.png"))));

  ASSERT_TRUE(pointer->moveTo(icon.center().x(), icon.center().y()));
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->release());

  // What differs from the wallpaper below the bar: the menu, wherever it opened.
  const auto menuArea = [&](const QImage& shot) {
    QRect found;
    for (int y = kBarHeight + 2; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (shot.pixel(x, y) != wallpaper.pixel(x, y)) found |= QRect(x, y, 1, 1);
    return found;
  };
  QRect menu;
  ASSERT_TRUE(eventually([&] {
    now = testsupport::waylandScreen();
    menu = now.isNull() ? QRect() : menuArea(now);
    return menu.width() > 100 && menu.height() > 100;
  }, std::chrono::seconds(20))) << "no menu opened\n" << output();
  ASSERT_TRUE(now.save(testing::picturePath(QStringLiteral("tray-menu-on-sway.png"))));
  // Its top at the click on the bar, its right edge on the screen's: the icon sits at the bar's right end.
  EXPECT_LE(menu.top(), kBarHeight + 4) << "menu at " << menu.x() << "," << menu.y();
  EXPECT_GE(menu.right(), wallpaper.width() - 4) << "menu at " << menu.x() << "," << menu.y();
  EXPECT_GE(menu.left(), wallpaper.width() / 2) << "menu at " << menu.x() << "," << menu.y();

  // A click beside the menu reaches no X client on XWayland; a second click on the icon closes it.
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->release());
  EXPECT_TRUE(eventually([&] {
    now = testsupport::waylandScreen();
    return !now.isNull() && menuArea(now).height() < 100;
  }, std::chrono::seconds(20))) << "the menu stays open\n" << output();
}

}  // namespace
}  // namespace pictavo
