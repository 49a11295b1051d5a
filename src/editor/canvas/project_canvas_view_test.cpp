#include "editor/canvas/project_canvas_view.h"

#include "editor/canvas/canvas_test_support.h"

#include "capture/store/capture_work.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>


namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::Pointer;
using testsupport::rectangleAt;

TEST(ProjectCanvasView, DrawnRectangleIsOneStepThatUndoAndRedoRepeat) {
  auto canvas = canvasOver();
  int changes = 0;
  canvas->onChange = [&] { ++changes; };
  canvas->setTool(AnnotationTool::rectangle);
  Pointer(*canvas).drag({50, 50}, {150, 120});
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].rect(), QRectF(50, 50, 100, 70));
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Rectangle"));
  EXPECT_EQ(changes, 1);
  const auto drawn = canvas->document().annotations;
  for (int round = 0; round < 2; ++round) {
    canvas->undo();
    EXPECT_TRUE(canvas->document().annotations.empty());
    EXPECT_TRUE(canvas->canRedo());
    canvas->redo();
    EXPECT_EQ(canvas->document().annotations, drawn);
  }
}

TEST(ProjectCanvasView, HistoryKeepsTwoHundredSteps) {
  auto canvas = canvasOver();
  for (int i = 0; i < 201; ++i) {
    canvas->setTitle(QString::number(i), false);
    canvas->addSpokenLabel(rectangleAt(QRectF(i, 0, 10, 10)), QStringLiteral("Step %1").arg(i));
  }
  EXPECT_EQ(canvas->history().undoCount(), 200u);
  while (canvas->canUndo()) canvas->undo();
  // The first step was dropped: one annotation stays.
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].startPoint.x(), 0);
  EXPECT_EQ(canvas->document().title, QStringLiteral("200"));
}

TEST(ProjectCanvasView, BackgroundChangesWithinTheMergeWindowAreOneStep) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  auto canvas = canvasOver();
  BeautifyStyle style;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) timers.advance(std::chrono::milliseconds(500));
    style.padding = 10 + i;
    canvas->applyBeautify(style, true);
  }
  EXPECT_EQ(canvas->history().undoCount(), 1u);
  EXPECT_TRUE(canvas->isCoalescing());
  // The window closes 0.6 s after the last change.
  timers.advance(std::chrono::milliseconds(599));
  EXPECT_TRUE(canvas->isCoalescing());
  timers.advance(std::chrono::milliseconds(2));
  EXPECT_FALSE(canvas->isCoalescing());
  style.padding = 99;
  canvas->applyBeautify(style, true);
  EXPECT_EQ(canvas->history().undoCount(), 2u);
  canvas->undo();
  EXPECT_EQ(canvas->document().beautify->padding, 19);
  canvas->undo();
  EXPECT_FALSE(canvas->document().beautify.has_value());
  MainTimers::setShared(nullptr);
}

TEST(ProjectCanvasView, AnotherStepEndsMerging) {
  auto canvas = canvasOver();
  BeautifyStyle style;
  canvas->applyBeautify(style, true);
  canvas->setOutputScale(0.5);
  style.padding = 3;
  canvas->applyBeautify(style, true);
  EXPECT_EQ(canvas->history().undoCount(), 3u);
}

TEST(ProjectCanvasView, UndoOfATurnRestoresTheBaseButUndoOfAnAnnotationDoesNot) {
  auto canvas = canvasOver({40, 20}, {40, 20});
  const QByteArray original = canvas->document().basePNG;
  canvas->turnImage(ImageTurn::right);  // small: runs inline
  ASSERT_EQ(canvas->document().logicalSize, QSizeF(20, 40));
  const int turned = canvas->baseRevision();
  EXPECT_GT(turned, 0);
  canvas->addSpokenLabel(rectangleAt(QRectF(1, 1, 5, 5)), QStringLiteral("Label"));
  canvas->undo();
  EXPECT_EQ(canvas->baseRevision(), turned);
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(20, 40));
  canvas->undo();
  EXPECT_EQ(canvas->document().basePNG, original);
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(40, 20));
  EXPECT_EQ(canvas->baseRevision(), 0);
  canvas->redo();
  EXPECT_EQ(canvas->baseRevision(), turned);
}

TEST(ProjectCanvasView, UndoingTheInsertionOfTheSelectedAnnotationClearsTheSelection) {
  auto canvas = canvasOver();
  canvas->addImage({testsupport::pngBytes(QImage(10, 10, QImage::Format_ARGB32))});
  ASSERT_TRUE(canvas->selectedID().has_value());
  canvas->undo();
  EXPECT_FALSE(canvas->selectedID().has_value());
}

TEST(ProjectCanvasView, TitleChangesAreNotUndone) {
  auto canvas = canvasOver();
  canvas->setOutputScale(0.5);
  canvas->setTitle(QStringLiteral("  New name \n"), true);
  EXPECT_EQ(canvas->document().title, QStringLiteral("New name"));
  canvas->undo();
  EXPECT_EQ(canvas->document().title, QStringLiteral("New name"));
  EXPECT_FALSE(canvas->document().outputScale.has_value());
}

TEST(ProjectCanvasView, ALongTitleIsCutBetweenCharacters) {
  auto canvas = canvasOver();
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  canvas->setTitle(QString(499, QLatin1Char('a')) + emoji + QStringLiteral("tail"), false);
  const QString title = canvas->document().title;
  EXPECT_EQ(title, QString(499, QLatin1Char('a')) + emoji);
  EXPECT_FALSE(title.back().isHighSurrogate());
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(ProjectCanvasView, ATurnResultArrivingAfterAnUndoChangedTheBaseIsDropped) {
  auto canvas = testsupport::canvasOver({40, 20}, {40, 20});
  canvas->turnImage(ImageTurn::right);  // inline: nothing pending
  ASSERT_EQ(canvas->document().logicalSize, QSizeF(20, 40));
  const auto release = CaptureWork::hold();  // the next turn waits on the queue
  canvas->turnImage(ImageTurn::right);
  ASSERT_TRUE(canvas->isTurning());
  canvas->turnImage(ImageTurn::left);  // ignored while one runs
  canvas->undo();                      // back to the first base
  release();
  QElapsedTimer timer;
  timer.start();
  while (canvas->isTurning() && timer.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(canvas->isTurning());
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(40, 20));
  EXPECT_FALSE(canvas->canUndo());
}

}  // namespace
}  // namespace pictavo
