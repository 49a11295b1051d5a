#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "recognition/window/ocr_block_row.h"
#include "recognition/window/ocr_window_controller.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Row = OCRWindowController::SidebarRow;

RecognizedBlock block(const QStringList& lines) { return {lines.join(QLatin1Char(' ')), {0.1, 0.1, 0.5, 0.1}, lines}; }

class OCRResultsListTest : public ::testing::Test {
 protected:
  void show(CaptureRecognitionResult result) {
    controller = std::make_unique<OCRWindowController>(
        AppSettings::shared(), [result](const QImage&, const RecognitionLanguages&, RecognitionCancellation&) {
          return Recognized<CaptureRecognitionResult>(result);
        });
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    controller->show(image);
    ASSERT_TRUE(processEventsUntil([&] { return controller->state().kind != OCRWindowController::State::Kind::recognizing; }));
  }
  template <typename T>
  T* find(const QString& name) const {
    return controller->window()->findChild<T*>(name);
  }
  OCRBlockRow* blockRow(int block) const {
    return qobject_cast<OCRBlockRow*>(controller->table()->viewAtRow(controller->firstBlockRow() + block));
  }

  testing::KeptSettings keptChoices{AppSettings::shared().defaults()};
  std::unique_ptr<OCRWindowController> controller;
};

TEST_F(OCRResultsListTest, RowsFollowWhatWasFound) {
  const RecognizedCode code{QStringLiteral("hello"), {0, 0, 0.1, 0.1}};
  struct Case {
    CaptureRecognitionResult result;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {{{}, {code}}, {{Row::Kind::codes}, {Row::Kind::footer}}},
      {{{block({QStringLiteral("a")}), block({QStringLiteral("b")})}, {}},
       {{Row::Kind::heading}, {Row::Kind::block, 0}, {Row::Kind::block, 1}, {Row::Kind::footer}}},
      {{{block({QStringLiteral("a")})}, {code}},
       {{Row::Kind::codes}, {Row::Kind::heading}, {Row::Kind::block, 0}, {Row::Kind::footer}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    show(c.result);
    EXPECT_EQ(controller->sidebarRows(), c.rows);
    EXPECT_EQ(controller->table()->numberOfRows(), int(c.rows.size()));
  }
  show(cases[1].result);
  EXPECT_EQ(controller->firstBlockRow(), 1);
}

TEST_F(OCRResultsListTest, BlockRowsGrowWithTheirTextAndLeaveAGapBelowAllButTheLast) {
  const QStringList many{QStringLiteral("first line of a longer block"), QStringLiteral("second line"),
                         QStringLiteral("third line"), QStringLiteral("fourth line")};
  show({{block({QStringLiteral("One line")}), block(many), block({QStringLiteral("Last")})}, {}});
  const int first = controller->firstBlockRow();
  EXPECT_EQ(controller->rowHeight(first), 40 + 6);
  EXPECT_EQ(controller->rowHeight(first + 2), 40);
  // Four lines at 13 points need more than the one-line height; the card keeps 8 points above and below.
  const double tall = controller->rowHeight(first + 1) - 6;
  EXPECT_GE(tall, 4 * QFontMetrics(Theme::font(13)).lineSpacing() + 16 - 4);
  EXPECT_EQ(controller->table()->rectOfRow(first + 1).height(), int(tall) + 6);
  EXPECT_EQ(controller->rowHeight(-1), 1);
  EXPECT_EQ(controller->rowHeight(99), 1);
}

TEST_F(OCRResultsListTest, SelectingAndCopyingChangeOnlyTheRowsInvolved) {
  show({{block({QStringLiteral("Alpha")}), block({QStringLiteral("Beta")})}, {}});
  controller->selectBlock(0, false);
  EXPECT_EQ(blockRow(0)->label()->font().weight(), Theme::font(13, Theme::FontWeight::semibold).weight());
  EXPECT_TRUE(blockRow(0)->copyButton()->isVisibleTo(blockRow(0)));
  controller->copyBlock(1);
  EXPECT_EQ(blockRow(0)->label()->font().weight(), Theme::font(13).weight());
  EXPECT_TRUE(blockRow(1)->copiedLabel()->isVisibleTo(blockRow(1)));
  EXPECT_FALSE(blockRow(1)->copyButton()->isVisibleTo(blockRow(1)));
  EXPECT_EQ(blockRow(1)->labelWidth(), int(controller->blockLabelWidths().copied));
  EXPECT_LT(controller->blockLabelWidths().copied, controller->blockLabelWidths().normal);
  // Walking on clears the mark and gives the button back.
  controller->moveSelection(-1);
  EXPECT_FALSE(blockRow(1)->copiedLabel()->isVisibleTo(blockRow(1)));
  EXPECT_TRUE(blockRow(1)->copyButton()->isVisibleTo(blockRow(1)));
}

TEST_F(OCRResultsListTest, TheCopyButtonThatHasFocusStaysWhenItsRowIsMarkedCopied) {
  show({{block({QStringLiteral("Alpha")})}, {}});
  controller->window()->activateWindow();
  SymbolButton* button = blockRow(0)->copyButton();
  button->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return button->hasFocus(); }, std::chrono::seconds(5)));
  button->click();
  EXPECT_EQ(controller->copiedBlock(), 0);
  EXPECT_TRUE(blockRow(0)->copiedLabel()->isVisibleTo(blockRow(0)));
  EXPECT_TRUE(button->isVisibleTo(blockRow(0)));
}

TEST_F(OCRResultsListTest, CodeCardsOfferTheBrowserOnlyForPlainWebLinks) {
  show({{}, {{QStringLiteral("https://example.com/path?q=1"), {0, 0, 0.1, 0.1}},
             {QStringLiteral("javascript:alert(1)"), {0.2, 0, 0.1, 0.1}}}});
  auto* open = find<OBButton>(QStringLiteral("ocr.qr.open.0"));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->title(), QStringLiteral("Open in Browser"));
  EXPECT_EQ(open->toolTip(), QStringLiteral("https://example.com/path?q=1"));
  ASSERT_TRUE(find<Label>(QStringLiteral("ocr.qr.host.0")));
  EXPECT_EQ(find<Label>(QStringLiteral("ocr.qr.host.0"))->text(), QStringLiteral("example.com"));
  EXPECT_EQ(find<OBButton>(QStringLiteral("ocr.qr.copy.0"))->title(), QStringLiteral("Copy Link"));

  EXPECT_FALSE(find<OBButton>(QStringLiteral("ocr.qr.open.1")));
  EXPECT_FALSE(find<Label>(QStringLiteral("ocr.qr.host.1")));
  EXPECT_EQ(find<OBButton>(QStringLiteral("ocr.qr.copy.1"))->title(), QStringLiteral("Copy"));
  QStringList kinds;
  for (Label* label : controller->window()->findChildren<Label*>()) {
    if (label->text() == QStringLiteral("Link") || label->text() == QStringLiteral("Text")) kinds << label->text();
  }
  kinds.sort();
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("Link"), QStringLiteral("Text")}));
}

TEST_F(OCRResultsListTest, TheFooterCountsOnlyBlockText) {
  show({{block({QStringLiteral("a b"), QStringLiteral("c")})},
        {{QStringLiteral("https://example.com"), {0, 0, 0.1, 0.1}}, {QStringLiteral("more text"), {0.5, 0, 0.1, 0.1}}}});
  bool found = false;
  for (Label* label : controller->window()->findChildren<Label*>()) {
    if (label->isVisibleTo(controller->window()) && label->text().startsWith(QStringLiteral("About "))) {
      EXPECT_EQ(label->text(), QStringLiteral("About 3 characters, recognized on this computer. Nothing is uploaded."));
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(OCRResultsListTest, SwitchingLineBreaksRelabelsTheRowsAtOnce) {
  show({{block({QStringLiteral("Hello"), QStringLiteral("world")})}, {}});
  EXPECT_EQ(blockRow(0)->label()->visibleLines(278), (QStringList{QStringLiteral("Hello"), QStringLiteral("world")}));
  const double twoLines = controller->rowHeight(controller->firstBlockRow());
  controller->lineBreakSwitch()->setChecked(false);
  EXPECT_EQ(blockRow(0)->label()->visibleLines(278), QStringList{QStringLiteral("Hello world")});
  EXPECT_LT(controller->rowHeight(controller->firstBlockRow()), twoLines);
}

}  // namespace
}  // namespace pictavo
