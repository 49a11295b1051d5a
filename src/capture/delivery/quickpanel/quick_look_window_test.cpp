#include "capture/delivery/quickpanel/quick_look_window.h"

#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A long scrolling capture previews at the window's width from its top, and the wheel scrolls it; a picture of
// ordinary shape shows whole.
TEST(QuickLookWindow, ALongPageShowsAtTheWindowsWidthFromItsTopAndScrolls) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("page.png"));
  QImage page(200, 8000, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.fillRect(0, 0, 200, 100, Qt::red);
  painter.fillRect(0, 100, 200, 100, Qt::blue);
  painter.end();
  ASSERT_TRUE(page.save(file));
  QuickLookWindow look;
  look.showItem({file.toStdString(), QStringLiteral("Scrolling capture")}, false);
  ASSERT_TRUE(look.isVisible());
  // Its width in points, as wide as the picture is.
  EXPECT_EQ(look.width(), qRound(look.picture().deviceIndependentSize().width()));
  const QImage top = look.grab().toImage();
  EXPECT_EQ(top.pixelColor(int(top.width() * 0.05), 20), QColor(Qt::red));
  EXPECT_EQ(top.pixelColor(int(top.width() * 0.95), 20), QColor(Qt::red));
  QWheelEvent wheel(QPointF(100, 100), look.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&look, &wheel);
  const QImage scrolled = look.grab().toImage();
  EXPECT_EQ(scrolled.pixelColor(int(scrolled.width() * 0.5), int(scrolled.devicePixelRatio() * 20)), QColor(Qt::blue));
  look.close();

  const QString wide = folder.filePath(QStringLiteral("area.png"));
  ASSERT_TRUE(QImage(480, 360, QImage::Format_RGB32).save(wide));
  look.showItem({wide.toStdString(), QStringLiteral("Area")}, false);
  EXPECT_NEAR(double(look.width()) / look.height(), 4.0 / 3, 0.02);
  look.close();
}

}  // namespace
}  // namespace pictavo
