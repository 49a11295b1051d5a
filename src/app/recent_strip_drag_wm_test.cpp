// The recent-captures strip on a desktop: a capture dragged out of it onto an open image editor, as a user
// would drag it, is refused there, so it never turns into an image layer of another capture.
#include "app/recent_strip_popup.h"
#include "app/recent_strip_view.h"
#include "capture/store/capture_store.h"
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/pointer_drag.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(RecentStripDragWmTest, ACaptureDraggedOntoAnOpenEditorIsRefused) {
  CaptureStore& store = CaptureStore::shared();
  const CaptureDocument capture = testsupport::editorDocument({640, 400});
  bool saved = false;
  store.save(capture, [&](std::expected<void, StoreError> result) { saved = result.has_value(); });
  ASSERT_TRUE(processEventsUntil([&] { return saved; }));

  ProjectEditorController* editor = ProjectEditorController::openUnsaved(testsupport::editorDocument({800, 500}));
  editor->window()->resize(1000, 700);
  editor->window()->move(700, 100);
  editor->window()->show();
  ASSERT_TRUE(processEventsUntil([&] { return editor->window()->isVisible(); }, 10s));
  ProjectCanvasView& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  const std::size_t layers = canvas.document().annotations.size();

  RecentStripPopup popup({*store.entry(capture.id)}, store);
  std::optional<Qt::DropAction> ended;
  popup.strip()->onDragEnded = [&](Qt::DropAction action) { ended = action; };
  popup.move(40, 100);
  popup.show();
  popup.activateWindow();
  // Where the pointer goes is known once the window manager has framed both windows.
  const auto framed = [](QWidget* window) { return window->frameGeometry() != window->geometry(); };
  ASSERT_TRUE(processEventsUntil(
      [&] { return popup.isActiveWindow() && framed(&popup) && framed(editor->window()); }, 10s));

  const QPoint from = popup.strip()->mapToGlobal(RecentStripView::cellRect(0).center().toPoint());
  const QPoint to = canvas.mapToGlobal(canvas.rect().center());
  ASSERT_TRUE(testing::runXdotool(testing::dragWords(from, to)));
  ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }, 10s)) << "the drag never started";
  EXPECT_EQ(*ended, Qt::IgnoreAction);
  EXPECT_EQ(canvas.document().annotations.size(), layers);
  EXPECT_TRUE(popup.isVisible()) << "a refused drag delivered nothing, so the strip stays";

  editor->window()->closeNow();
}

}  // namespace
}  // namespace pictavo
