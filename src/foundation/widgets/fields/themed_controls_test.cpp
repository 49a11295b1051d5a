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

TEST(ThemedControlsTest, APopUpButtonsFaceAndTextTakeTheAppearance) {
  ThemedComboBox popUp;
  popUp.addItems({QStringLiteral("Freeform"), QStringLiteral("16:9")});
  popUp.resize(160, 26);
  for (const bool dark : {false, true}) {
    forceAppearance(&popUp, Appearance{.dark = dark});
    const QImage face = popUp.grab().toImage();
    EXPECT_EQ(face.pixelColor(150, 13).lightness() < 128, dark) << face.pixelColor(150, 13).name().toStdString();
    // The list shares the face's colours.
    EXPECT_EQ(popUp.palette().color(QPalette::Base).lightness() < 128, dark);
    EXPECT_EQ(popUp.palette().color(QPalette::Text).lightness() < 128, !dark);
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
