#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QDirIterator>
#include <QPushButton>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ViewTreeTest, SubviewsComeInDepthFirstPreOrderAndTheFirstMatchDecides) {
  QWidget a;
  auto* b = new QWidget(&a);
  auto* c = new QPushButton(b);
  auto* d = new QWidget(&a);
  EXPECT_TRUE(allSubviews(c).isEmpty());
  EXPECT_EQ(allSubviews(&a), (QList<QWidget*>{b, c, d}));

  b->setObjectName("same");
  c->setObjectName("same");
  d->setObjectName("button");
  EXPECT_EQ(firstSubview<QWidget>(&a, "same"), b);
  // The first "same" is no push button: the search stops there.
  EXPECT_EQ(firstSubview<QPushButton>(&a, "same"), nullptr);
  EXPECT_EQ(firstSubview<QPushButton>(&a, "button"), nullptr);
  EXPECT_EQ(firstSubview<QWidget>(&a, "missing"), nullptr);
}

TEST(LabelTest, OneLineTruncatesAndWrappingStopsAtTheLineLimit) {
  Label* one = makeLabel("Recording saved to the Movies folder", 13);
  EXPECT_EQ(one->visibleLines(1000), QStringList{"Recording saved to the Movies folder"});
  const QString cut = one->visibleLines(80).front();
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_EQ(one->minimumSizeHint().width(), 0);

  const QString words = QString("wrap these words ").repeated(30);
  Label* unlimited = makeLabel(words, 12, Theme::textPrimary(), 0);
  Label* three = makeLabel(words, 12, Theme::textPrimary(), 3);
  EXPECT_GT(unlimited->visibleLines(150).size(), 3);
  EXPECT_EQ(three->visibleLines(150).size(), 3);
  EXPECT_TRUE(three->visibleLines(150).back().endsWith(QChar(0x2026)));
  three->setPreferredMaxLayoutWidth(150);
  EXPECT_LE(three->sizeHint().width(), 150);
  EXPECT_EQ(three->sizeHint().height(), 3 * QFontMetrics(three->font()).height());
  delete one;
  delete unlimited;
  delete three;
}

// Text of several lines, as recognised text is: every line on its own, none drawn over another.
TEST(LabelTest, LineBreaksStartNewLines) {
  Label* lines = makeLabel("Total due: 42.00\nInvoice 7\n\nPaid", 12, Theme::textPrimary(), 10);
  EXPECT_EQ(lines->visibleLines(400), (QStringList{"Total due: 42.00", "Invoice 7", "", "Paid"}));
  EXPECT_EQ(lines->heightForWidth(400), 4 * QFontMetrics(lines->font()).height());
  Label* two = makeLabel("first\nsecond\nthird", 12, Theme::textPrimary(), 2);
  EXPECT_EQ(two->visibleLines(400), (QStringList{"first", "second third"}));
  delete lines;
  delete two;
}

TEST(StackViewTest, HiddenViewsTakeNoRoomAndSpacersStretch) {
  auto* left = new QWidget;
  left->setFixedSize(10, 10);
  auto* hidden = new QWidget;
  hidden->setFixedSize(10, 10);
  auto* right = new QWidget;
  right->setFixedSize(10, 10);
  StackView* row = hStack({left, hidden, right}, 8);
  hidden->hide();
  row->layout()->activate();
  EXPECT_EQ(row->sizeHint().width(), 28);
  row->addArrangedView(new Spacer(5));
  row->resize(200, 10);
  row->layout()->activate();
  EXPECT_EQ(right->geometry().x(), 18);
  delete row;
}

TEST(SymbolSetTest, EveryGlyphRendersAndUnknownNamesGiveNothing) {
  int count = 0;
  QDirIterator it(":/pictavo/symbols", {"*.svg"});
  while (it.hasNext()) {
    const QString name = QFileInfo(it.next()).completeBaseName();
    auto symbol = symbolImage(name, 16);
    ASSERT_TRUE(symbol) << name.toStdString();
    const QImage image = symbol->rendered(Qt::blue, 2);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
    EXPECT_GT(opaque, 10) << name.toStdString();
    ++count;
  }
  EXPECT_GT(count, 100);
  EXPECT_FALSE(symbolImage("no.such.symbol", 16));
  EXPECT_FALSE(symbolImage("", 16));
}

TEST(SymbolSetTest, TintColoursInkAndHolesStayClear) {
  auto symbol = symbolImage("checkmark.circle.fill", 24);
  ASSERT_TRUE(symbol);
  const QImage image = symbol->rendered(QColor(255, 0, 0), 1).convertToFormat(QImage::Format_ARGB32);
  const int side = image.width();
  // Near the edge of the disc: ink in the tint. The corner: clear. On the check mark: a hole.
  const QColor ink = image.pixelColor(side / 2, side / 8 + 1);
  EXPECT_EQ(ink.red(), 255);
  EXPECT_EQ(ink.green(), 0);
  EXPECT_EQ(ink.alpha(), 255);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  const QColor hole = image.pixelColor(int(side * 10.5 / 24), int(side * 15.5 / 24));
  EXPECT_LT(hole.alpha(), 60);
  EXPECT_GT(symbolImage("xmark", 14, Theme::FontWeight::bold)->size().width(), symbolImage("xmark", 10)->size().width());
}

TEST(ProgressLineTest, DeterminateBarWidths) {
  struct Case {
    double fraction;
    double width;
  };
  ProgressLine line;
  line.resize(200, 4);
  for (const Case& c : {Case{0, 0}, Case{-1, 0}, Case{0.01, 4}, Case{0.5, 100}, Case{1.5, 200}}) {
    line.setFraction(c.fraction);
    EXPECT_DOUBLE_EQ(line.barWidth(), c.width) << c.fraction;
  }
}

TEST(ProgressLineTest, SweepStartsOnceThereIsWidthAndFollowsResizes) {
  ProgressLine line;
  line.resize(0, 4);
  line.show();
  line.setIndeterminate(true);
  EXPECT_EQ(line.sweepBar(), nullptr);
  line.resize(200, 4);
  ASSERT_NE(line.sweepBar(), nullptr);
  EXPECT_EQ(line.sweepBar()->width(), 60);
  QWidget* first = line.sweepBar();
  line.resize(300, 4);
  EXPECT_NE(line.sweepBar(), first);
  EXPECT_EQ(line.sweepBar()->width(), 90);
  line.setIndeterminate(false);
  EXPECT_EQ(line.sweepBar(), nullptr);
}

TEST(ProgressLineTest, DrainStartsFromTheShownProgressAndNeedsTimeAndProgress) {
  ProgressLine line;
  line.resize(200, 4);
  line.setFraction(0.5);
  line.drain(3);
  ASSERT_NE(line.drainBar(), nullptr);
  EXPECT_EQ(line.drainBar()->width(), 100);
  EXPECT_EQ(line.barWidth(), 0);  // the drain bar owns the visible bar
  line.drain(0);
  EXPECT_EQ(line.drainBar(), nullptr);
  line.setFraction(0);
  line.drain(3);
  EXPECT_EQ(line.drainBar(), nullptr);
  line.setFraction(1);
  line.drain(3);
  line.stopDrain();
  EXPECT_EQ(line.drainBar(), nullptr);
  EXPECT_EQ(line.barWidth(), 200);
}

TEST(MotionTest, ASpringSettlesAtItsEndAndKeyedAnimationsReplaceEachOther) {
  const Spring press{.stiffness = 520, .damping = 22};
  const double settle = press.settlingTime();
  EXPECT_GT(settle, 0.1);
  EXPECT_LT(settle, 2);
  EXPECT_NEAR(press.position(settle), 1, 0.005);
  EXPECT_NEAR(press.position(settle * 2), 1, 0.005);
  EXPECT_GT(press.position(settle / 4), 0.2);

  QObject target;
  QPointer<QAbstractAnimation> first = Animations::add(&target, "k", new QVariantAnimation);
  static_cast<QVariantAnimation*>(first.data())->setDuration(10000);
  auto* second = new QVariantAnimation;
  second->setDuration(10000);
  Animations::add(&target, "k", second);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(Animations::find(&target, "k"), second);
  Animations::remove(&target, "k");
  EXPECT_EQ(Animations::find(&target, "k"), nullptr);
}

}  // namespace
}  // namespace pictavo
