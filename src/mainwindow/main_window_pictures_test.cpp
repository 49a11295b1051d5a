// Pictures of the main window's pages for people to look at: build/test/main-<page>-light.png and -dark.png.

#include "app/test_pictures.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainwindow/main_window_test_support.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"
#include "platform/testing/event_loop.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;

// `height` grows the window so that all of a long page shows.
void writePicture(MainWindowController& main, MainPage page, const QString& name, std::optional<int> height = {}) {
  main.show(page);
  if (height) main.window()->resize(main.window()->width(), *height);
  // The sidebar's count of guides and the Tutorials page wait for the list read in the background.
  ASSERT_TRUE(processEventsUntil([&] { return main.tutorialsLoaded(); }));
  QCoreApplication::processEvents();
  for (const bool dark : {false, true}) {
    forceAppearance(main.window(), Appearance{dark, false});
    main.window()->update();
    QCoreApplication::processEvents();
    const QImage shot = main.window()->grab().toImage();
    ASSERT_TRUE(shot.save(testing::picturePath(
        QStringLiteral("main-%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")))));
  }
  forceAppearance(main.window(), std::nullopt);
}

QImage pinPicture(int width, int height, QColor from, QColor to) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter.fillRect(image.rect(), gradient);
  return image;
}

TEST(MainWindowPicturesTest, HomeWithTwelveCaptures) {
  MainWindowFixture fixture(12);
  // The newest are a recording, a GIF, a scrolling capture and one with a QR code: the tiles show their chips.
  testsupport::writeChippedCaptures(fixture.folder);
  ASSERT_TRUE(fixture.loadHistory());
  writePicture(*fixture.main, MainPage::home, QStringLiteral("home"), 1000);
}

TEST(MainWindowPicturesTest, HistoryWithTwelveCaptures) {
  MainWindowFixture fixture(12, 2, true);
  ASSERT_TRUE(fixture.loadHistory());
  writePicture(*fixture.main, MainPage::library, QStringLiteral("history"));
}

TEST(MainWindowPicturesTest, TutorialsEmptyAndFilled) {
  MainWindowFixture empty(0);
  writePicture(*empty.main, MainPage::tutorials, QStringLiteral("tutorials-empty"));

  MainWindowServices saved = MainWindowServices::shared();
  std::vector<MainWindowServices::Tutorial> guides;
  for (int i = 0; i < 4; ++i) {
    guides.push_back({QUuid::createUuid(), QStringLiteral("Set up a shared printer %1").arg(i + 1), i * 3 + 1,
                      QDateTime::currentDateTime().addDays(-3), QDateTime::currentDateTime().addSecs(-600 * (i + 1)), {}});
  }
  MainWindowServices::shared().tutorialSummaries = [&](const std::filesystem::path&) { return guides; };
  MainWindowFixture filled(0);
  writePicture(*filled.main, MainPage::tutorials, QStringLiteral("tutorials-filled"));
  MainWindowServices::shared() = saved;
}

TEST(MainWindowPicturesTest, PinsEmptyAndFilled) {
  MainWindowFixture fixture(0);
  writePicture(*fixture.main, MainPage::pins, QStringLiteral("pins-empty"));
  PinManager::shared().pin(pinPicture(600, 360, QColor(70, 130, 220), QColor(160, 90, 210)), QSizeF(600, 360), QUuid(),
                           QRectF(40, 40, 300, 180));
  PinWindowController* faded = PinManager::shared().pin(pinPicture(1000, 100, QColor(240, 170, 60), QColor(220, 80, 80)),
                                                        QSizeF(1000, 100), QUuid(), QRectF(40, 300, 500, 50));
  faded->setOpacity(0.6);
  faded->setLocked(true);
  PinManager::shared().pinsDidChange();
  writePicture(*fixture.main, MainPage::pins, QStringLiteral("pins-filled"));
  PinManager::shared().closeAll();
}

}  // namespace
}  // namespace pictavo
