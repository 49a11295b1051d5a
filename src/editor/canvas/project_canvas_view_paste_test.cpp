#include "editor/canvas/canvas_test_support.h"
#include "editor/canvas/editor_warm_up.h"
#include "foundation/clipboard/leaving_drag.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QThreadPool>

#include <atomic>

namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::pngBytes;

QByteArray picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  return pngBytes(image);
}

TEST(CanvasPaste, PicturesCascadeFromTheCentreAndAreOneStep) {
  auto canvas = canvasOver({800, 600}, {800, 600});
  QMimeData clipboard;
  clipboard.setData("image/png", picture(40, 20));
  canvas->clipboardData = [&] { return &clipboard; };
  canvas->setCropping(true);
  ASSERT_TRUE(canvas->canPaste());
  canvas->paste();
  EXPECT_FALSE(canvas->isCropping());
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].rect().center(), QPointF(400, 300));
  EXPECT_EQ(canvas->selectedID(), canvas->document().annotations[0].id);
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Add Image"));
  canvas->undo();

  ASSERT_TRUE(canvas->addImage({picture(40, 20), QByteArray("junk"), picture(40, 20)}));
  ASSERT_EQ(canvas->document().annotations.size(), 2u);
  EXPECT_EQ(canvas->document().annotations[0].rect().center(), QPointF(400, 300));
  EXPECT_EQ(canvas->document().annotations[1].rect().center(), QPointF(448, 252));  // the failed one keeps its place
  EXPECT_EQ(canvas->selectedID(), canvas->document().annotations[1].id);
  canvas->undo();
  EXPECT_TRUE(canvas->document().annotations.empty());
}

TEST(CanvasPaste, NothingToPasteBeeps) {
  auto canvas = canvasOver();
  int beeps = 0;
  canvas->beep = [&] { ++beeps; };
  QMimeData clipboard;
  clipboard.setText(QStringLiteral("words"));
  canvas->clipboardData = [&] { return &clipboard; };
  EXPECT_FALSE(canvas->canPaste());
  canvas->paste();
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(canvas->canUndo());
}

TEST(CanvasPaste, APictureStickingOutGrowsTheCapture) {
  auto canvas = canvasOver({400, 300}, {400, 300});
  ASSERT_TRUE(canvas->addImage({picture(100, 100)}, QPointF(390, 150)));
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(440, 300));
  canvas->undo();
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(400, 300));
}

TEST(EditorWarmUp, RunsOnceAndSkipsDuringRecordings) {
  std::atomic<int> jobs = 0;
  EditorWarmUp::setJob([&] { ++jobs; });
  bool recording = true;
  EditorWarmUp::setSkipsWarmUp([&] { return recording; });
  int completions = 0;
  EditorWarmUp::start([&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(EditorWarmUp::hasStartedForTesting());
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(jobs, 0) << "nothing renders beside a recording";
  recording = false;
  std::atomic<int> background = 0;
  EditorWarmUp::start([&] { ++background; });
  EditorWarmUp::start([&] { ++completions; });
  EXPECT_EQ(completions, 2);  // the second runs at once
  EXPECT_TRUE(EditorWarmUp::hasStartedForTesting());
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(background, 1);
  EXPECT_EQ(jobs, 1);
  EditorWarmUp::setSkipsWarmUp(nullptr);
  EditorWarmUp::setJob(nullptr);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(CanvasPaste, DropsFromOutsideAreTakenAndDropsFromTheSameWindowRefused) {
  QWidget window;
  auto* canvas = new ProjectCanvasView(testsupport::documentWith({400, 300}, {400, 300}), &window);
  auto* layersTable = new QWidget(&window);
  QMimeData data;
  data.setData("image/png", picture(20, 20));
  const QPointF local = canvas->widgetRect(canvas->imageToView(QRectF(QPointF(100, 200), QSizeF(0, 0)))).topLeft();
  struct Case {
    QObject* source;
    bool accepted;
  };
  QObject elsewhere;
  const Case cases[] = {{layersTable, false}, {&elsewhere, true}};
  // Qt fills a drop's source from the drag in progress; the drop itself takes it as given.
  for (const Case& c : cases) EXPECT_EQ(canvas->performDragOperation(&data, c.source, local), c.accepted);
  // A picture that may only leave the application (the recent captures' strip offers such) is refused.
  QMimeData leaving;
  leaving.setData("image/png", picture(20, 20));
  LeavingDrag::mark(leaving);
  EXPECT_FALSE(canvas->performDragOperation(&leaving, &elsewhere, local));
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].rect().center(), QPointF(100, 200));
}

}  // namespace
}  // namespace pictavo
