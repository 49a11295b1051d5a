#include "captions/caption_renderer.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "platform/testing/event_loop.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_caption_overlay.h"
#include "video/captions/video_captions_pane.h"
#include "video/inspector/inspector_test_support.h"
#include "video/inspector/video_slider_row.h"
#include "video/inspector/video_sound_pane.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pictavo {
namespace {

using inspectortest::laidOutProblems;
using inspectortest::shown;

CaptionLine line(double start, double end, const char* text) {
  return CaptionLine{start, end, {QString::fromUtf8(text)}, std::nullopt};
}

RecordingCaptions threeLines() {
  RecordingCaptions captions;
  captions.language = QStringLiteral("en-US");
  captions.lines = {line(1.0, 3.0, "Welcome to the quarterly review."),
                    line(4.0, 6.5, "We start with the numbers from the north office, which grew again."),
                    line(65.34, 68, "Thanks for watching.")};
  return captions;
}

// Paint regions an overlay receives, gathered until the event loop is idle.
struct PaintSpy : QObject {
  QRegion painted;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

TEST(VideoCaptionOverlay, RepaintsOnlyTheOldAndTheNewPill) {
  QWidget player;
  player.resize(640, 360);
  auto* overlay = new VideoCaptionOverlay(&player);
  overlay->resize(640, 360);
  player.show();
  auto renderer = std::make_shared<const CaptionRenderer>(threeLines());
  overlay->setCaptions(renderer);
  overlay->setTime(2);
  QApplication::processEvents();
  ASSERT_TRUE(overlay->drawn());
  // Read as static text named "Captions" whose value is the line being said.
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(overlay);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::StaticText);
  EXPECT_EQ(element->text(QAccessible::Name), "Captions");
  EXPECT_EQ(element->text(QAccessible::Value), "Welcome to the quarterly review.");
  const auto laid = renderer->layout(2, QRectF(0, 0, 640, 360), overlay->style());
  ASSERT_TRUE(laid);
  const int margin = int(std::ceil(0.7 * laid->fontSize + 2));
  EXPECT_EQ(overlay->drawn()->width(), int(std::ceil(laid->pill.right() + margin)) -
                                           int(std::floor(laid->pill.left() - margin)));
  EXPECT_LT(overlay->drawn()->bottom(), 360) << "the pill sits near the bottom edge, in view coordinates";
  EXPECT_GT(overlay->drawn()->top(), 180);

  PaintSpy spy;
  overlay->installEventFilter(&spy);
  const QRect first = *overlay->drawn();
  overlay->setTime(5);
  const QRect second = *overlay->drawn();
  QApplication::processEvents();
  EXPECT_EQ(spy.painted.boundingRect(), (first | second));
  EXPECT_FALSE(spy.painted.contains(QPoint(320, 20))) << "never the whole player";

  spy.painted = QRegion();
  overlay->setTime(5);
  QApplication::processEvents();
  EXPECT_TRUE(spy.painted.isEmpty()) << "the same time draws nothing";

  overlay->setTime(3.5);
  EXPECT_FALSE(overlay->drawn());
  EXPECT_EQ(accessibleValue(overlay), "");
  overlay->setTime(5);
  overlay->hide();
  EXPECT_FALSE(overlay->drawn());
  EXPECT_EQ(accessibleValue(overlay), "");
  overlay->show();
  EXPECT_TRUE(overlay->drawn());
  EXPECT_EQ(overlay->childAt(320, 300), nullptr);
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(VideoCaptionsPane, StatusTable) {
  VideoCaptionsPane pane;
  pane.setLanguages({QStringLiteral("en-US"), QStringLiteral("de-DE")}, QStringLiteral("de-DE"));
  using P = VideoCaptionsPane;
  struct Case {
    P::State state;
    const char* text;
    bool warns, makeShown, makeEnabled, progressShown, languageShown;
  };
  const Case cases[] = {
      {P::Checking{}, "Made on this computer from the microphone. Nothing is uploaded.", false, true, true, false, true},
      {P::Ready{P::Availability::needsModel},
       "Made on this computer. The first time, Pictavo downloads the speech model for German (Germany).", false, true,
       true, false, true},
      {P::Ready{P::Availability::unsupportedLanguage},
       "Captions can't be made in German (Germany) on this computer. Choose another language.", true, true, false,
       false, true},
      {P::Ready{P::Availability::unavailable}, "Speech recognition isn't available on this computer.", false, true,
       false, false, false},
      {P::Making{0.456, false}, "Making captions… 45%", false, false, false, true, true},
      {P::Making{1.7, false}, "Making captions… 100%", false, false, false, true, true},
      {P::Making{-0.2, true}, "Downloading the speech model…", false, false, false, true, true},
      {P::Failed{"The microphone track could not be read."}, "The microphone track could not be read.", true, true,
       true, false, true},
      {P::NoMicrophone{}, "This recording has no microphone sound to make captions from.", false, true, false, false,
       false},
  };
  laidOutProblems(pane);
  for (const Case& c : cases) {
    pane.showStatus(c.state);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pane.statusNote()->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(QColor(pane.statusNote()->color()) == QColor(Theme::warningText()), c.warns);
    EXPECT_EQ(shown(pane.makeButton(), pane), c.makeShown);
    if (c.makeShown) {
      EXPECT_EQ(pane.makeButton()->isEnabled(), c.makeEnabled);
    }
    EXPECT_EQ(shown(pane.progressRow(), pane), c.progressShown);
    EXPECT_EQ(shown(pane.languagePopup(), pane), c.languageShown);
    EXPECT_EQ(pane.languagePopup()->isEnabled(), !c.progressShown);
  }
  pane.showStatus(P::Making{1.7, false});
  EXPECT_EQ(pane.progress()->value(), pane.progress()->maximum());
  EXPECT_EQ(laidOutProblems(pane), "");
}

TEST(VideoCaptionsPane, ANewPaneOffersOnlyMakingCaptions) {
  VideoCaptionsPane pane;
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_EQ(pane.makeButton()->title(), "Make Captions");
  EXPECT_FALSE(pane.languagePopup()->isEnabled());
  EXPECT_FALSE(shown(pane.styleStack(), pane));
  EXPECT_FALSE(shown(pane.lines(), pane));
  // A screen reader hears the idle bar at none of its 100 percent, not at "no value".
  QAccessibleValueInterface* bar = QAccessible::queryAccessibleInterface(pane.progress())->valueInterface();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->currentValue().toDouble(), 0.0);
  EXPECT_EQ(bar->maximumValue().toDouble(), 100.0);
  RecordingCaptions empty;
  pane.refresh(empty.sharedLines(), VideoCaptionOptions{}, {});
  EXPECT_EQ(pane.makeButton()->title(), "Make Captions Again");
  EXPECT_FALSE(shown(pane.styleStack(), pane));
}

TEST(VideoCaptionsPane, RefreshShowsTheStyleAndCountsKeptLines) {
  VideoCaptionsPane pane;
  VideoCaptionOptions options;
  options.shows = false;
  options.style.size = 0.02;
  options.style.position = CaptionStyle::Position::top;
  pane.refresh(threeLines().sharedLines(), options, {false, true, false});
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_EQ(pane.lines()->count()->text(), "2 of 3");
  EXPECT_EQ(pane.lines()->count()->accessibleName(), "3 lines");
  EXPECT_EQ(pane.sizeRow()->valueLabel()->text(), "48%");
  EXPECT_EQ(pane.positionControl()->selectedSegment(), 1);
  EXPECT_FALSE(pane.positionControl()->isEnabled());
  pane.refresh(threeLines().sharedLines(), VideoCaptionOptions{}, {true});
  EXPECT_EQ(pane.lines()->count()->text(), "3") << "flags of the wrong length count every line as kept";

  std::vector<std::pair<CaptionStyle, bool>> styles;
  std::vector<bool> shows;
  pane.onStyle = [&](const CaptionStyle& style, bool live) { styles.emplace_back(style, live); };
  pane.onShow = [&](bool on) { shows.push_back(on); };
  pane.backgroundControl()->segment(1)->click();
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].first.appearance, CaptionStyle::Appearance::light);
  EXPECT_FALSE(styles[0].second);
  pane.showSwitch()->click();
  EXPECT_EQ(shows, std::vector<bool>{false});
  EXPECT_TRUE(pane.positionControl()->isEnabled()) << "only the editor's refresh disables the style";
}

// Notches over the language box scroll the Sound pane it sits in; once clicked or tabbed to, the box takes them
// and reports the language it moved to.
TEST(VideoCaptionsPane, TheWheelOverTheLanguageBoxScrollsThePaneUntilTheBoxIsFocused) {
  VideoSoundPane sound;
  sound.update(1.0, 1.0, false, false, VideoSoundPane::Idle{}, VideoSoundPane::Idle{});
  auto* pane = new VideoCaptionsPane;
  pane->setLanguages({QStringLiteral("de-DE"), QStringLiteral("en-US")}, QStringLiteral("de-DE"));
  pane->showStatus(VideoCaptionsPane::Ready{VideoCaptionsPane::Availability::ready});
  sound.append(pane);
  std::vector<QString> chosen;
  pane->onLanguage = [&](const QString& language) { chosen.push_back(language); };
  sound.resize(inspectortest::paneWidth, 300);
  sound.show();
  QApplication::setActiveWindow(&sound);
  for (int round = 0; round < 6; ++round) QApplication::processEvents();
  auto* scroll = sound.findChild<QScrollArea*>(QStringLiteral("video.inspector.scroll"));
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the pane has more than it shows";
  QComboBox* box = pane->languagePopup();
  ASSERT_TRUE(box->isVisibleTo(&sound) && box->isEnabled());

  inspectortest::notch(box, -120);
  EXPECT_GT(bar->value(), 0) << "the pane scrolled";
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(box->hasFocus()) << "the wheel gives no focus";

  box->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(box->hasFocus());
  const int scrolled = bar->value();
  inspectortest::notch(box, -120);
  EXPECT_EQ(box->currentIndex(), 1) << "focused, the box takes the notch";
  EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("en-US")});
  EXPECT_EQ(bar->value(), scrolled);
}

struct Lines : ::testing::Test {
  VideoCaptionsPane pane;
  std::vector<int> selected;
  std::vector<std::pair<int, QString>> texts;
  std::vector<int> removed;
  void SetUp() override {
    pane.onSelectLine = [this](int line) { selected.push_back(line); };
    pane.onText = [this](int line, const QString& text) { texts.emplace_back(line, text); };
    pane.onRemoveLine = [this](int line) { removed.push_back(line); };
    pane.refresh(threeLines().sharedLines(), VideoCaptionOptions{}, {false, false, true});
    laidOutProblems(pane);
  }
  QPlainTextEdit* editor() const {
    // A closed editor lingers until its deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return pane.lines()->table()->findChild<QPlainTextEdit*>(QStringLiteral("video.captions.lineEditor"));
  }
};

TEST_F(Lines, RowsShowTimesAndHeightsStayWithinTheList) {
  VideoCaptionTable* table = pane.lines()->table();
  const QModelIndex last = table->model()->index(2, 0);
  EXPECT_EQ(last.data(Qt::AccessibleTextRole).toString(), "01:05.3, Thanks for watching.");
  EXPECT_TRUE(last.data(Qt::UserRole).toBool());
  EXPECT_FALSE(last.data(Qt::ToolTipRole).toString().isEmpty());
  for (int height : pane.lines()->heights()) EXPECT_GE(height, VideoCaptionLines::defaultRowHeight);
  EXPECT_GT(pane.lines()->heights()[1], pane.lines()->heights()[0]) << "the long line wraps";
  EXPECT_GE(pane.lines()->listHeight(), 56);
  EXPECT_LE(pane.lines()->listHeight(), 264);
}

TEST_F(Lines, ThePlayheadsLineIsSelectedQuietlyAndAUsersClickIsReported) {
  pane.setCurrentLine(1);
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(pane.lines()->table()->selectionModel()->selectedRows().front().row(), 1);
  pane.lines()->table()->selectRow(2);
  EXPECT_EQ(selected, std::vector<int>{2});
  pane.setCurrentLine(std::nullopt);
  EXPECT_TRUE(pane.lines()->table()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(Lines, EachRowHasARemoveButtonAScreenReaderFinds) {
  const auto& buttons = pane.lines()->removeButtons();
  ASSERT_EQ(buttons.size(), 3u);
  for (std::size_t row = 0; row < buttons.size(); ++row) {
    EXPECT_EQ(buttons[row]->accessibleName(), QStringLiteral("Remove Line"));
    EXPECT_EQ(buttons[row]->geometry(), pane.lines()->removeRect(int(row))) << "on its row";
  }
  buttons[1]->click();
  EXPECT_EQ(removed, std::vector<int>{1});
  // Fewer lines, fewer buttons.
  pane.refresh(threeLines().sharedLines(), VideoCaptionOptions{}, {});
  RecordingCaptions two = threeLines();
  two.lines.pop_back();
  pane.refresh(two.sharedLines(), VideoCaptionOptions{}, {});
  EXPECT_EQ(pane.lines()->removeButtons().size(), 2u);
}

RecordingCaptions manyLines(int count) {
  RecordingCaptions captions;
  for (int i = 0; i < count; ++i)
    captions.lines.push_back(line(i * 2.0, i * 2.0 + 1.8, "A line of what was said, long enough to wrap"));
  return captions;
}

TEST(VideoCaptionLines, ManyLinesMakeNoWidgetPerLineAndTheButtonsInViewRemoveTheirOwnRow) {
  VideoCaptionsPane pane;
  std::vector<int> removed;
  pane.onRemoveLine = [&](int line) { removed.push_back(line); };
  laidOutProblems(pane);
  pane.refresh(manyLines(20).sharedLines(), VideoCaptionOptions{}, {});
  QApplication::processEvents();
  const auto widgets = pane.findChildren<QWidget*>().size();
  pane.refresh(manyLines(5'000).sharedLines(), VideoCaptionOptions{}, {});
  QApplication::processEvents();
  EXPECT_EQ(pane.findChildren<QWidget*>().size(), widgets) << "as many widgets for 5,000 lines as for 20";

  VideoCaptionLines& lines = *pane.lines();
  QScrollBar* scroll = lines.table()->verticalScrollBar();
  scroll->setValue(scroll->maximum() / 2);
  QApplication::processEvents();
  const int first = lines.firstButtonRow();
  EXPECT_GT(first, 1000);
  const auto& buttons = lines.removeButtons();
  ASSERT_FALSE(buttons.empty());
  EXPECT_LT(buttons.size(), 20u);
  for (std::size_t slot = 0; slot < buttons.size(); ++slot) {
    EXPECT_EQ(buttons[slot]->accessibleName(), QStringLiteral("Remove Line"));
    EXPECT_EQ(buttons[slot]->focusPolicy(), Qt::TabFocus) << "Tab reaches it";
    EXPECT_EQ(buttons[slot]->geometry(), lines.removeRect(first + int(slot))) << "on its row";
    EXPECT_TRUE(buttons[slot]->isVisibleTo(&pane));
  }
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(buttons[1]);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Remove Line"));
  EXPECT_EQ(reader->role(), QAccessible::Button);
  buttons[1]->click();
  EXPECT_EQ(removed, std::vector<int>{first + 1});
}

// Every third line wraps; the rest, which the first rows make the common height, fit one row.
std::vector<CaptionLine> mixedLines(int count) {
  std::vector<CaptionLine> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(i % 3 == 0 ? line(i * 2.0, i * 2.0 + 1.8,
                                      "We start with the numbers from the north office, which grew again this year")
                               : line(i * 2.0, i * 2.0 + 1.8, "Yes."));
  return lines;
}

// What a user sees of a row: the table's height for it, which the list's own record must match.
void expectRowsFollowThePattern(const VideoCaptionLines& lines, const char* when) {
  const std::vector<int>& heights = lines.heights();
  ASSERT_EQ(heights.size(), lines.lines().size()) << when;
  EXPECT_GT(heights[0], heights[1]) << when;
  for (std::size_t row = 0; row < heights.size(); ++row) {
    ASSERT_EQ(heights[row], heights[row % 3]) << when << ", row " << row;
    ASSERT_EQ(lines.table()->rowHeight(int(row)), heights[row]) << when << ", row " << row;
  }
}

TEST(VideoCaptionLines, EveryRowOfALongListGetsItsOwnHeightWithoutMovingTheRowsInViewAndANewWidthMeasuresThemAgain) {
  VideoCaptionLines lines;
  lines.resize(316, 600);
  lines.show();
  QApplication::processEvents();
  lines.setLines(std::make_shared<const std::vector<CaptionLine>>(mixedLines(20'000)), std::vector<bool>(20'000, false));
  // Scrolled while the rows above are still being measured, the row at the top stays at the top.
  QScrollBar* scroll = lines.table()->verticalScrollBar();
  scroll->setValue(scroll->maximum() / 2);
  const int top = lines.table()->rowAt(0);
  const int topAt = lines.table()->rowViewportPosition(top);
  ASSERT_TRUE(processEventsUntil([&] { return !lines.isMeasuring(); }));
  EXPECT_EQ(lines.table()->rowAt(0), top);
  EXPECT_EQ(lines.table()->rowViewportPosition(top), topAt);
  expectRowsFollowThePattern(lines, "shown");
  const int wrapped = lines.heights()[0];

  lines.resize(200, 600);
  ASSERT_TRUE(processEventsUntil([&] { return !lines.isMeasuring() && lines.heights()[0] != wrapped; }));
  expectRowsFollowThePattern(lines, "narrower");
  EXPECT_GT(lines.heights()[0], wrapped) << "the long line takes more rows";
}

TEST(VideoCaptionLines, LinesGivenWhileHiddenAreMeasuredOnceShownAgain) {
  VideoCaptionLines shown;
  shown.resize(316, 600);
  shown.show();
  QApplication::processEvents();
  shown.setLines(std::make_shared<const std::vector<CaptionLine>>(mixedLines(3'000)), std::vector<bool>(3'000, false));
  ASSERT_TRUE(processEventsUntil([&] { return !shown.isMeasuring(); }));

  // Hidden after being shown, as when the editor's Sound tab is left: shown again at the same size, no resize
  // comes to start the measuring.
  VideoCaptionLines lines;
  lines.resize(316, 600);
  lines.show();
  QApplication::processEvents();
  lines.hide();
  lines.setLines(std::make_shared<const std::vector<CaptionLine>>(mixedLines(3'000)), std::vector<bool>(3'000, false));
  lines.show();
  ASSERT_TRUE(processEventsUntil([&] { return !lines.isMeasuring(); }));
  expectRowsFollowThePattern(lines, "shown again");
  EXPECT_EQ(lines.heights(), shown.heights());
}

TEST(VideoCaptionLines, ALineAtTheMostRowsSaysThatWordsAfterThemAreLeftOut) {
  VideoCaptionsPane pane;
  laidOutProblems(pane);
  RecordingCaptions captions = threeLines();
  pane.refresh(captions.sharedLines(), VideoCaptionOptions{}, {});
  EXPECT_FALSE(shown(pane.lines()->rowsNote(), pane));
  captions.lines[1].rows = QStringList{"one", "two", "three", "four", "five", "six"};
  pane.refresh(captions.sharedLines(), VideoCaptionOptions{}, {});
  EXPECT_TRUE(shown(pane.lines()->rowsNote(), pane));
  EXPECT_EQ(pane.lines()->rowsNote()->text(), "A line shows at most 6 rows; words after them are left out.");
}

TEST_F(Lines, EditingSendsTrimmedNewWordsOnceAndEscapePutsTheOldOnesBack) {
  pane.revealLine(0);
  QPlainTextEdit* field = editor();
  ASSERT_NE(field, nullptr);
  // While a line is edited the playhead does not move the selection.
  pane.setCurrentLine(2);
  EXPECT_EQ(pane.lines()->currentLine(), std::nullopt);
  field->setPlainText(QStringLiteral("Welcome to the quarterly review. "));
  inspectortest::key(field, Qt::Key_Return);
  EXPECT_TRUE(texts.empty()) << "an added space is no change";

  pane.revealLine(0);
  editor()->setPlainText(QStringLiteral("  Welcome to the yearly review.\n"));
  inspectortest::key(editor(), Qt::Key_Return);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], (std::pair<int, QString>{0, QStringLiteral("Welcome to the yearly review.")}));

  pane.revealLine(1);
  editor()->setPlainText(QStringLiteral("Something else"));
  inspectortest::key(editor(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_FALSE(pane.lines()->table()->isEditing());
}

TEST(VideoCaptionsPane, LayingOutTheLinesScrollsTheColumnToThem) {
  QScrollArea column;
  auto* holder = new QWidget;
  auto* stack = new QVBoxLayout(holder);
  auto* filler = new QWidget;
  filler->setFixedHeight(1500);
  auto* pane = new VideoCaptionsPane;
  stack->addWidget(filler);
  stack->addWidget(pane);
  column.setWidget(holder);
  column.setWidgetResizable(true);
  column.resize(316, 600);
  pane->refresh(threeLines().sharedLines(), VideoCaptionOptions{}, {});
  column.show();
  QApplication::processEvents();
  EXPECT_EQ(column.verticalScrollBar()->value(), 0);
  pane->layoutLinesIfShown();
  EXPECT_GT(column.verticalScrollBar()->value(), 1000);
}

TEST_F(Lines, DeleteRemovesTheSelectedLineOnly) {
  VideoCaptionTable* table = pane.lines()->table();
  inspectortest::key(table, Qt::Key_Backspace);
  EXPECT_TRUE(removed.empty()) << "no selected row";
  table->selectRow(1);
  inspectortest::key(table, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_TRUE(removed.empty());
  inspectortest::key(table, Qt::Key_Delete);
  EXPECT_EQ(removed, std::vector<int>{1});
}

}  // namespace
}  // namespace pictavo
