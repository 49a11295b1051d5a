#include "foundation/widgets/motion/animations.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A see-through label on a dark card: its old text fades out over the card, never over a pale block of the
// palette's window colour.
TEST(CrossFade, TheSnapshotOfASeeThroughWidgetStaysSeeThrough) {
  QWidget card;
  card.resize(200, 80);
  QPalette dark = card.palette();
  dark.setColor(QPalette::Window, QColor(20, 20, 24));
  card.setPalette(dark);
  card.setAutoFillBackground(true);
  auto* label = new QLabel(QStringLiteral("Ctrl+C"), &card);
  QPalette light = label->palette();
  light.setColor(QPalette::Window, QColor(240, 240, 240));
  label->setPalette(light);
  label->setGeometry(10, 10, 180, 60);
  card.show();
  QApplication::processEvents();

  crossFade(label, 10, true);
  label->setText(QString());
  const QImage seen = card.grab().toImage();
  EXPECT_EQ(seen.pixelColor(15, 15), QColor(20, 20, 24)) << seen.pixelColor(15, 15).name().toStdString();
}

}  // namespace
}  // namespace pictavo
