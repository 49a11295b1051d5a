#include "editor/window/editor_drag_handle.h"

#include "capture/delivery/quick_drag.h"
#include "editor/window/editor_test_support.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

namespace pictavo {
namespace {

using namespace testsupport;

void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

struct Handle {
  Handle() {
    handle.resize(80, 30);
    handle.document = [this] { return document; };
    handle.beginDrag = [this](EditorDragHandle*, const std::filesystem::path& file, const QImage&) {
      dragged.push_back(file);
    };
  }
  std::optional<CaptureDocument> document = editorDocument({320, 200});
  EditorDragHandle handle;
  std::vector<std::filesystem::path> dragged;
};

TEST(EditorDragHandle, EachPressWritesItsOwnFileAndAClickStartsNoDrag) {
  Handle h;
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  EditorDragFile* first = h.handle.file();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->started());
  send(&h.handle, QEvent::MouseButtonRelease, {11, 10}, Qt::NoButton);
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  EXPECT_NE(h.handle.file(), first);
  send(&h.handle, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
  ASSERT_TRUE(processEventsUntil([&] { return h.handle.file()->outcome().has_value(); }));
  // The click's file is written all the same; no drag began.
  EXPECT_TRUE(*h.handle.file()->outcome());
  EXPECT_TRUE(h.dragged.empty());
}

TEST(EditorDragHandle, ADragWaitsForItsFileWithoutBlockingAndCarriesIt) {
  Handle h;
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  send(&h.handle, QEvent::MouseMove, {11, 11}, Qt::LeftButton);
  EXPECT_FALSE(h.handle.dragPending());  // under 3 points
  send(&h.handle, QEvent::MouseMove, {14, 10}, Qt::LeftButton);
  // Nothing waited: the drag begins once the file exists, the button still held.
  ASSERT_TRUE(processEventsUntil([&] { return !h.dragged.empty(); }));
  ASSERT_EQ(h.dragged.size(), 1u);
  const QImage written(QString::fromStdString(h.dragged.front().string()));
  EXPECT_EQ(written.size(), QSize(320, 200));
}

TEST(EditorDragHandle, ReleasingBeforeTheFileExistsDropsTheDragAndNoDocumentIgnoresThePress) {
  Handle h;
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  send(&h.handle, QEvent::MouseMove, {20, 10}, Qt::LeftButton);
  send(&h.handle, QEvent::MouseButtonRelease, {20, 10}, Qt::NoButton);
  ASSERT_TRUE(processEventsUntil([&] { return h.handle.file()->outcome().has_value(); }));
  EXPECT_TRUE(h.dragged.empty());

  h.document.reset();
  EditorDragFile* last = h.handle.file();
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  EXPECT_EQ(h.handle.file(), last);
}

// A label still being transcribed holds the file back: nothing is written while the gate keeps the press, and
// once it lets go the drag starts as soon as the file exists, the button still held past 3 points.
TEST(EditorDragHandle, APressWaitsForSpokenLabelsBeforeWritingItsFile) {
  Handle h;
  std::vector<std::function<void()>> kept;
  h.handle.waitForLabels = [&](std::function<void()> then) {
    kept.push_back(std::move(then));
    return true;
  };
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  send(&h.handle, QEvent::MouseMove, {14, 10}, Qt::LeftButton);
  ASSERT_EQ(kept.size(), 1u);
  EditorDragFile* file = h.handle.file();
  EXPECT_FALSE(file->started());  // no job was queued: nothing can be written
  QCoreApplication::processEvents();
  EXPECT_TRUE(h.dragged.empty());
  EXPECT_EQ(h.handle.cursor().shape(), Qt::BusyCursor) << "the wait shows";
  kept.front()();
  EXPECT_TRUE(file->started());
  ASSERT_TRUE(processEventsUntil([&] { return !h.dragged.empty(); }));
  EXPECT_EQ(h.dragged.size(), 1u);
  EXPECT_EQ(h.handle.cursor().shape(), Qt::OpenHandCursor);
}

QString shownHandleToast() {
  if (!Toast::panel() || !Toast::panel()->isVisible()) return {};
  return firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text();
}

// A release while the labels are still written drops the drag and says how the handle works.
TEST(EditorDragHandle, ReleasingWhileTheLabelsAreWrittenSaysWhyNothingHappened) {
  Handle h;
  h.handle.waitForLabels = [](std::function<void()>) { return true; };
  send(&h.handle, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  send(&h.handle, QEvent::MouseMove, {20, 10}, Qt::LeftButton);
  send(&h.handle, QEvent::MouseButtonRelease, {20, 10}, Qt::NoButton);
  EXPECT_EQ(shownHandleToast(), QStringLiteral("Drag the image into another app"));
  EXPECT_EQ(h.handle.cursor().shape(), Qt::OpenHandCursor);
  EXPECT_TRUE(h.dragged.empty());
}

// The picture under the pointer: about the widget's density of pixels a point, at most 220 points a side.
TEST(EditorDragHandle, TheDragPictureIsAsSharpAsTheScreenAndAtMost220Points) {
  for (const QSize area : {QSize(200, 150), QSize(1000, 500), QSize(1920, 1080)}) {
    for (const qreal density : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << area.width() << "x" << area.height() << " @" << density);
      // The snapshot the handle shows: a reduced copy that still says the capture's size in points.
      QImage snapshot(area / 2, QImage::Format_ARGB32_Premultiplied);
      snapshot.fill(Qt::red);
      snapshot.setDevicePixelRatio(0.5);
      const QPixmap picture = QuickDrag::dragPicture(snapshot, QSizeF(80, 30), density);
      const QSizeF points = picture.deviceIndependentSize();
      EXPECT_LE(std::max(points.width(), points.height()), 220.0 + 1e-9);
      EXPECT_NEAR(points.width() / points.height(), double(area.width()) / area.height(), 0.05);
      EXPECT_NEAR(picture.width() / points.width(), density, 0.05);
      EXPECT_NEAR(picture.height() / points.height(), density, 0.05);
      if (area.width() <= 220) {
        EXPECT_EQ(points, QSizeF(area)) << "a small capture keeps its size";
      }
    }
  }
}

}  // namespace
}  // namespace pictavo
