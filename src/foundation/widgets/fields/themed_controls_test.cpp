// Standard controls of the kit in the appearance they are drawn in, changed while they are shown.
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ThemedControlsTest, APopUpButtonAndAStepperTakeTheAppearance) {
  ThemedComboBox popUp;
  popUp.addItems({QStringLiteral("Freeform"), QStringLiteral("16:9")});
  popUp.resize(160, 26);
  ThemedSpinBox stepper;
  stepper.resize(60, 26);
  struct Case {
    QWidget* control;
    QPoint face;  // on the button face or the arrows
  };
  for (const Case& c : {Case{&popUp, {150, 13}}, Case{&stepper, {47, 4}}}) {
    for (const bool dark : {false, true}) {
      forceAppearance(c.control, Appearance{.dark = dark});
      const QColor face = c.control->grab().toImage().pixelColor(c.face);
      EXPECT_EQ(face.lightness() < 128, dark) << c.control->metaObject()->className() << " " << face.name().toStdString();
      // A pop-up's list and a stepper's field share the face's colours.
      EXPECT_EQ(c.control->palette().color(QPalette::Base).lightness() < 128, dark);
      EXPECT_EQ(c.control->palette().color(QPalette::Text).lightness() < 128, !dark);
    }
  }
}

TEST(ThemedControlsTest, ScrollBarsTakeTheAppearanceAndKeepScrolling) {
  QPlainTextEdit text;
  useThemedScrollBars(&text);
  text.resize(200, 100);
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  text.setPlainText(lines.join(u'\n'));
  text.show();
  QScrollBar* bar = text.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  for (const bool dark : {false, true}) {
    forceAppearance(&text, Appearance{.dark = dark});
    const QImage track = bar->grab().toImage();
    const QColor middle = track.pixelColor(track.width() / 2, track.height() * 3 / 4);
    EXPECT_EQ(middle.lightness() < 128, dark) << middle.name().toStdString();
  }
  bar->setValue(bar->maximum());
  EXPECT_GT(text.cursorForPosition(QPoint(4, 4)).blockNumber(), 100);
}

}  // namespace
}  // namespace pictavo
