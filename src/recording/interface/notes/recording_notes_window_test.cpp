#include "recording/interface/notes/recording_notes_window.h"

#include "app/test_pictures.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_screen_points.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Value = UserDefaults::Value;

struct NotesFixture : ::testing::Test {
  QTemporaryDir folder;
  UserDefaults defaults{std::filesystem::path(folder.path().toStdString()) / "settings.json"};
  NotificationCenter center;
  AppSettings settings{defaults, center};

  void storeData(const char* json) { defaults.set(Value{QByteArray(json)}, AppSettings::fullKey("RecordingNotes")); }
  RecordingNotes stored() const { return RecordingNotes::stored(settings); }
  static QString lines(int count) {
    QStringList text;
    for (int i = 1; i <= count; ++i) text << QStringLiteral("Line %1 of what I will say").arg(i);
    return text.join('\n');
  }
};

TEST_F(NotesFixture, StoredNotesReadRepaired) {
  struct Row {
    const char* json;
    int speed;
    double fontSize;
    bool shown;
    std::optional<QRectF> frame;
  };
  const Row rows[] = {
      {R"({"fontSize": 100, "speed": 0})", 1, 48, false, std::nullopt},
      {R"({"fontSize": 3, "speed": 99, "isShown": true})", 10, 14, true, std::nullopt},
      {R"({"fontSize": "large", "speed": "fast", "isShown": 1})", 4, 22, false, std::nullopt},
      {R"({"frame": [[10, 20], [300, 200]]})", 4, 22, false, std::nullopt},
      {R"({"frame": [[10, 20], [400, 150]]})", 4, 22, false, std::nullopt},
      {R"({"frame": [[10, 20], [400, 200]], "speed": 6.0})", 6, 22, false, QRectF(10, 20, 400, 200)},
      {R"([1, 2])", 4, 22, false, std::nullopt},
      {"not json", 4, 22, false, std::nullopt},
  };
  for (const Row& row : rows) {
    storeData(row.json);
    const RecordingNotes notes = stored();
    EXPECT_EQ(notes.speed, row.speed) << row.json;
    EXPECT_EQ(notes.fontSize, row.fontSize) << row.json;
    EXPECT_EQ(notes.isShown, row.shown) << row.json;
    EXPECT_EQ(notes.frame, row.frame) << row.json;
    EXPECT_EQ(notes.text, QString()) << row.json;
  }
}

TEST_F(NotesFixture, NotesAreStoredRepairedAndReadBack) {
  RecordingNotes notes;
  notes.text = QStringLiteral("Hello \"world\"\n/second line");
  notes.speed = 12;
  notes.fontSize = std::numeric_limits<double>::quiet_NaN();
  notes.isShown = true;
  notes.frame = QRectF(5, 6, 500, 300);
  RecordingNotes::store(settings, notes);
  RecordingNotes expected = notes;
  expected.speed = 10;
  expected.fontSize = 22;
  EXPECT_EQ(stored(), expected);
}

TEST(RecordingNotesFrame, TheStoredFrameIsKeptOnlyWhileEnoughOfItIsOnAScreen) {
  const QRectF screen(0, 0, 1440, 900);
  const QRectF centred(500, 900 - 16 - 220, 440, 220);
  struct Row {
    std::optional<QRectF> stored;
    QRectF visible;
    QRectF expected;
  };
  const Row rows[] = {
      {std::nullopt, screen, centred},
      {QRectF(100, 100, 400, 200), screen, QRectF(100, 100, 400, 200)},
      {QRectF(1320, 100, 400, 200), screen, QRectF(1320, 100, 400, 200)},  // 120 points on screen
      {QRectF(1330, 100, 400, 200), screen, centred},                      // 110 points: too little
      {QRectF(-350, 100, 400, 200), screen, centred},                      // 50 points on screen
      {QRectF(100, 860, 400, 200), screen, centred},                       // 40 points high on screen
      {std::nullopt, QRectF(0, 0, 400, 200), QRectF(16, 200 - 16 - 168, 368, 168)},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(RecordingNotesWindow::initialFrame(rows[i].stored, rows[i].visible, {screen}), rows[i].expected) << i;
  EXPECT_EQ(RecordingNotesWindow::initialFrame(std::nullopt, QRectF(), {}), centred) << "no screen: 1440 x 900";
}

TEST_F(NotesFixture, SizeAndSpeedStopAtTheirLimits) {
  storeData(R"({"fontSize": 48, "speed": 10, "isShown": true})");
  RecordingNotesWindow panel(settings, QRectF(0, 0, 1440, 900));
  auto* larger = panel.findChild<OverlayHUDButton*>(QStringLiteral("rec.notes.larger"));
  auto* faster = panel.findChild<OverlayHUDButton*>(QStringLiteral("rec.notes.faster"));
  auto* smaller = panel.findChild<OverlayHUDButton*>(QStringLiteral("rec.notes.smaller"));
  ASSERT_TRUE(larger && faster && smaller);
  EXPECT_FALSE(larger->isEnabled());
  EXPECT_FALSE(faster->isEnabled());
  EXPECT_TRUE(smaller->isEnabled());

  panel.makeLarger();
  EXPECT_EQ(panel.notes().fontSize, 48);
  panel.makeSmaller();
  panel.scrollSlower();
  EXPECT_TRUE(larger->isEnabled());
  EXPECT_TRUE(faster->isEnabled());
  const RecordingNotes saved = stored();
  EXPECT_EQ(saved.fontSize, 46) << "a change of size or speed is saved at once";
  EXPECT_EQ(saved.speed, 9);
  EXPECT_TRUE(saved.isShown) << "the panel never changes whether it is shown";
  ASSERT_TRUE(saved.frame);
}

struct ScrollingPanel : NotesFixture {
  double clock = 100;
  std::unique_ptr<RecordingNotesWindow> panel;

  void SetUp() override {
    storeData(R"({"speed": 4, "fontSize": 22})");
    panel = std::make_unique<RecordingNotesWindow>(settings, QRectF(0, 0, 1440, 900));
    panel->now = [this] { return clock; };
    panel->textView()->setPlainText(lines(80));
    panel->orderFront(25);
    QCoreApplication::processEvents();
    ASSERT_GT(panel->textView()->verticalScrollBar()->maximum(), 500);
    panel->textView()->clearFocus();
    panel->setScrolling(true);
  }
  int shown() const { return panel->textView()->verticalScrollBar()->value(); }
  void tickAfter(double seconds) {
    clock += seconds;
    panel->tick();
  }
};

TEST_F(ScrollingPanel, TheTextMovesATenthOfALinePerSecondPerSpeedStep) {
  tickAfter(0);  // the first tick only starts the clock
  EXPECT_EQ(panel->offset(), 0);
  for (int i = 0; i < 10; ++i) tickAfter(0.1);
  EXPECT_NEAR(panel->offset(), 11.44, 1e-9);
  EXPECT_EQ(shown(), 11);

  tickAfter(2.0);  // the main thread stalled
  EXPECT_NEAR(panel->offset(), 11.44 + 1.144, 1e-9) << "a stall moves the text by at most 0.1 s worth";
}

TEST_F(ScrollingPanel, ScrollingByHandMovesTheStartingPointAndPausingKeepsThePlace) {
  tickAfter(0);
  tickAfter(0.1);
  panel->textView()->verticalScrollBar()->setValue(300);
  tickAfter(0.1);
  EXPECT_NEAR(panel->offset(), 300 + 1.144, 1e-9);

  panel->setScrolling(false);  // paused
  clock += 30;
  panel->setScrolling(true);
  tickAfter(0);
  tickAfter(0.1);
  EXPECT_NEAR(panel->offset(), 301 + 1.144, 1e-9) << "resumes from where it stood, the pause not counted";

  panel->scrollToTop();
  EXPECT_EQ(shown(), 0);
  tickAfter(0.1);
  EXPECT_NEAR(panel->offset(), 1.144, 1e-9);
}

TEST_F(ScrollingPanel, TheTextStandsStillWhileTheUserTypesUntilEscape) {
  int doneTyping = 0;
  panel->onDoneTyping = [&] { ++doneTyping; };
  panel->activateWindow();
  panel->textView()->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return panel->isKey() && panel->textView()->hasFocus(); }));
  tickAfter(0);
  tickAfter(0.1);
  EXPECT_EQ(panel->offset(), 0);

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(panel->textView(), &escape);
  EXPECT_EQ(doneTyping, 1);
  EXPECT_FALSE(panel->textView()->hasFocus());
  tickAfter(0.1);
  EXPECT_NEAR(panel->offset(), 1.144, 1e-9) << "scrolling resumes on the next tick";
}

TEST_F(ScrollingPanel, TheTextStopsAtItsEnd) {
  const int end = panel->textView()->verticalScrollBar()->maximum();
  panel->textView()->verticalScrollBar()->setValue(end - 1);
  tickAfter(0);
  for (int i = 0; i < 5; ++i) tickAfter(0.1);
  EXPECT_EQ(panel->offset(), end);
  EXPECT_EQ(shown(), end);
}

TEST_F(NotesFixture, TypingIsSavedHalfASecondLaterAndClosingAsksTheOwner) {
  storeData(R"({"isShown": true})");
  RecordingNotesWindow panel(settings, QRectF(0, 0, 1440, 900));
  int closes = 0;
  panel.onClose = [&] { ++closes; };
  panel.orderFront(1001);
  panel.textView()->setPlainText(QStringLiteral("First point"));
  EXPECT_EQ(stored().text, QString());
  ASSERT_TRUE(processEventsUntil([&] { return stored().text == QStringLiteral("First point"); }));
  EXPECT_TRUE(stored().isShown);

  panel.close();
  EXPECT_EQ(closes, 0) << "asked later, on the main queue";
  ASSERT_TRUE(processEventsUntil([&] { return closes == 1; }));
  EXPECT_TRUE(panel.isVisible()) << "the panel stays until its owner acts";
}

TEST_F(NotesFixture, PictureOfThePanel) {
  storeData(R"({"speed": 4, "fontSize": 22})");
  std::vector<QImage> shots;
  for (const bool empty : {true, false}) {
    RecordingNotesWindow panel(settings, QRectF(0, 0, 1440, 900));
    if (!empty)
      panel.textView()->setPlainText(
          QStringLiteral("Welcome, everyone. Today I'll show how the history keeps every capture.\n"
                         "First, open the History page from the tray.\nThen search for last week's screenshots."));
    panel.orderFront(25);
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    QImage shot(panel.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(90, 130, 170));
    QPainter painter(&shot);
    painter.setClipRegion(panel.mask());
    panel.render(&painter);
    painter.end();
    shots.push_back(shot);
  }
  const QString path = testing::picturePath(QStringLiteral("recording-notes-panel.png"));
  ASSERT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo
