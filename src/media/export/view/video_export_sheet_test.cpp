#include "media/export/view/video_export_sheet.h"

#include "app/test_pictures.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"

#include <QKeyEvent>
#include <QApplication>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pictavo
