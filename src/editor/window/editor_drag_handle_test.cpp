#include "editor/window/editor_drag_handle.h"

#include "editor/window/editor_test_support.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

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
  kept.front()();
  EXPECT_TRUE(file->started());
  ASSERT_TRUE(processEventsUntil([&] { return !h.dragged.empty(); }));
  EXPECT_EQ(h.dragged.size(), 1u);
}

}  // namespace
}  // namespace pictavo
