#include "media/export/view/video_export_sheet.h"

#include "app/test_pictures.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

TEST(VideoExportSheet, TimeLeftTexts) {
  struct Case {
    double fraction;
    double elapsed;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Estimating time left…"},
      {0.04, 60, "Estimating time left…"},
      {0.5, 0.5, "Estimating time left…"},
      {0.5, 20, "About 20 s left"},
      {0.999, 10, "About 1 s left"},  // 0.01 s is still at least a second
      {0.25, 100, "About 5 min left"},
      {0.6, 100, "About 1 min left"},  // 66.7 s
      {1, 30, ""},
      {1.7, 30, ""},
      {std::nan(""), 30, "Estimating time left…"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoExportSheet::timeLeftText(c.fraction, c.elapsed), QString::fromUtf8(c.text))
        << c.fraction << " after " << c.elapsed;
}

TEST(VideoExportSheet, PercentRoundsAndFinishes) {
  const std::pair<double, const char*> cases[] = {
      {0, "0%"}, {0.125, "13%"}, {0.994, "99%"}, {-2, "0%"}, {std::nan(""), "0%"}, {1, "Finishing…"}};
  for (const auto& [fraction, text] : cases)
    EXPECT_EQ(VideoExportSheet::percentText(fraction), QString::fromUtf8(text)) << fraction;
}

TEST(VideoExportSheet, ShowsTheRunningProgressAndTheEstimate) {
  VideoExportSheet sheet(QStringLiteral("Exporting…"), QStringLiteral("Demo.mp4"));
  auto* percent = firstSubview<Label>(&sheet, QStringLiteral("video.exportSheet.percent"));
  auto* remaining = firstSubview<Label>(&sheet, QStringLiteral("video.exportSheet.remaining"));
  EXPECT_EQ(percent->text(), QStringLiteral("0%"));
  EXPECT_EQ(remaining->text(), QStringLiteral("Estimating time left…"));
  sheet.setStarted(VideoExportSheet::Clock::now() - std::chrono::seconds(20));
  sheet.updateTimeLeft(0.5);
  EXPECT_EQ(percent->text(), QStringLiteral("50%"));
  EXPECT_EQ(remaining->text(), QStringLiteral("About 20 s left"));
  sheet.updateTimeLeft(1);
  EXPECT_EQ(percent->text(), QStringLiteral("Finishing…"));
  EXPECT_TRUE(sheet.findChild<ProgressLine*>()->isIndeterminate());
  EXPECT_EQ(remaining->text(), QString());
}

TEST(VideoExportSheet, EscapeCancelsWhileRunningAndClosesWhenDone) {
  VideoExportSheet sheet(QStringLiteral("Exporting…"), QStringLiteral("Demo.mp4"));
  int cancels = 0, dones = 0;
  sheet.onCancel = [&] { ++cancels; };
  sheet.onDone = [&] { ++dones; };
  const auto press = [&](Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, modifiers);
    event.ignore();
    QApplication::sendEvent(&sheet, &event);
    return event.isAccepted();
  };
  EXPECT_TRUE(press(Qt::NoModifier));
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(press(Qt::ShiftModifier));
  EXPECT_EQ(cancels, 1);
  sheet.finish(QStringLiteral("Exported"), QStringLiteral("1920 × 1080 · 12.4 MB"));
  EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Exported")) << "the title says what the sheet says";
  EXPECT_TRUE(press(Qt::NoModifier));
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(dones, 1);
}

TEST(VideoExportSheet, PicturesOfBothStates) {
  VideoExportSheet sheet(QStringLiteral("Exporting…"), QStringLiteral("Screen Recording 2026-12-16 at 19.42.07.mp4"));
  sheet.setStarted(VideoExportSheet::Clock::now() - std::chrono::seconds(12));
  sheet.updateTimeLeft(0.42);
  sheet.show();
  QApplication::processEvents();
  EXPECT_EQ(sheet.width(), 400);
  EXPECT_TRUE(layoutProblems(&sheet).isEmpty()) << layoutProblems(&sheet).join(", ").toStdString();
  EXPECT_TRUE(sheet.grab().toImage().save(testing::picturePath(QStringLiteral("video-export-sheet-running.png"))));

  int reveals = 0, copies = 0;
  sheet.onReveal = [&] { ++reveals; };
  sheet.onCopy = [&] { ++copies; };
  sheet.finish(QStringLiteral("Exported"), QStringLiteral("1920 × 1080 · 60 fps · 12.4 MB"));
  QApplication::processEvents();
  EXPECT_TRUE(layoutProblems(&sheet).isEmpty()) << layoutProblems(&sheet).join(", ").toStdString();
  EXPECT_FALSE(firstSubview<QWidget>(&sheet, QStringLiteral("video.exportSheet.cancel"))->isVisible());
  firstSubview<QAbstractButton>(&sheet, QStringLiteral("video.exportSheet.reveal"))->click();
  firstSubview<QAbstractButton>(&sheet, QStringLiteral("video.exportSheet.copy"))->click();
  EXPECT_EQ(reveals, 1);
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(sheet.grab().toImage().save(testing::picturePath(QStringLiteral("video-export-sheet-finished.png"))));
}

// Everything a screen reader meets in the sheet, as role and name, depth first.
void readTree(QAccessibleInterface* element, std::vector<std::pair<QAccessible::Role, QString>>& read) {
  for (int i = 0; element && i < element->childCount(); ++i) {
    QAccessibleInterface* child = element->child(i);
    if (!child) continue;
    read.emplace_back(child->role(), child->text(QAccessible::Name));
    readTree(child, read);
  }
}

TEST(VideoExportSheet, TheProgressIsAProgressBarAndTheCheckMarkIsNoElement) {
  VideoExportSheet sheet(QStringLiteral("Exporting…"), QStringLiteral("Demo.mp4"));
  sheet.updateTimeLeft(0.42);
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(sheet.findChild<ProgressLine*>());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->role(), QAccessible::ProgressBar);
  EXPECT_EQ(line->text(QAccessible::Value), QStringLiteral("42%"));
  ASSERT_TRUE(line->valueInterface());
  EXPECT_DOUBLE_EQ(line->valueInterface()->currentValue().toDouble(), 42);

  sheet.finish(QStringLiteral("Exported"), QStringLiteral("1920 × 1080 · 12.4 MB"));
  sheet.show();
  QApplication::processEvents();
  std::vector<std::pair<QAccessible::Role, QString>> read;
  readTree(QAccessible::queryAccessibleInterface(&sheet), read);
  for (const auto& [role, name] : read) EXPECT_NE(role, QAccessible::Graphic) << name.toStdString();
  EXPECT_TRUE(std::ranges::count(read, std::pair(QAccessible::StaticText, QStringLiteral("Exported"))) == 1);
}

// A file name too long for the sheet's column is cut in the middle, so its end and extension stay.
TEST(VideoExportSheet, ALongFileNameKeepsItsEnd) {
  const char* names[] = {
      "Demo.mp4",
      "Screen Recording 2026-12-16 at 19.42.07.mp4",
      "Screen Recording of the quarterly review with everyone on the team 2026-12-16 at 19.42.07.mp4",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const QString full = QString::fromUtf8(name);
    VideoExportSheet sheet(QStringLiteral("Exporting…"), full);
    sheet.show();
    QApplication::processEvents();
    auto* label = firstSubview<Label>(&sheet, QStringLiteral("video.exportSheet.name"));
    EXPECT_EQ(label->width(), 356);
    const QString shown = label->visibleLines(label->width()).front();
    const bool fits = QFontMetricsF(label->font()).horizontalAdvance(full) <= 356;
    if (fits) {
      EXPECT_EQ(shown, full);
    } else {
      EXPECT_TRUE(shown.startsWith(QStringLiteral("Screen Rec"))) << shown.toStdString();
      EXPECT_TRUE(shown.endsWith(QStringLiteral("19.42.07.mp4"))) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    }
    EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(shown), 356);
  }
}

// The gaps of each state: 14 after the file name, 18 after the percent row or the summary, whichever rows show.
TEST(VideoExportSheet, EachStateKeepsItsGaps) {
  VideoExportSheet sheet(QStringLiteral("Exporting…"), QStringLiteral("Demo.mp4"));
  sheet.show();
  QApplication::processEvents();
  const auto view = [&](const char* identifier) { return firstSubview<QWidget>(&sheet, QString::fromLatin1(identifier)); };
  const auto gap = [](const QWidget* above, const QWidget* below) {
    return below->y() - (above->y() + above->height());
  };
  QWidget* name = view("video.exportSheet.name");
  QWidget* line = sheet.findChild<ProgressLine*>();
  QWidget* percentRow = view("video.exportSheet.percent")->parentWidget();
  QWidget* cancelRow = view("video.exportSheet.cancel")->parentWidget();
  EXPECT_EQ(gap(name, line), 14);
  EXPECT_EQ(gap(percentRow, cancelRow), 18);

  sheet.finish(QStringLiteral("Exported"), QStringLiteral("1920 × 1080 · 12.4 MB"));
  QApplication::processEvents();
  QWidget* detail = view("video.exportSheet.detail");
  QWidget* finishedRow = view("video.exportSheet.done")->parentWidget();
  EXPECT_EQ(gap(name, detail), 14);
  EXPECT_EQ(gap(detail, finishedRow), 18);
}

}  // namespace
}  // namespace pictavo
