// The layers list on a real display with a window manager: a row dragged by the pointer below the last row
// sends its annotation to the back of the drawing order, as one undo step.
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/panes/annotate_pane.h"
#include "editor/window/panes/layers_table.h"
#include "editor/window/project_editor_controller.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/pointer_drag.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(LayersTableEndToEnd, ARowDraggedBelowTheLastGoesToTheBack) {
  CaptureDocument document = testsupport::editorDocument({800, 500});
  for (const AnnotationTool tool : {AnnotationTool::rectangle, AnnotationTool::ellipse, AnnotationTool::arrow}) {
    document.annotations.emplace_back(tool, RgbaColor::fromRgb(0xE5484D), StrokeSize::medium, QPointF(40, 40),
                                      QPointF(200, 160));
  }
  const QUuid top = document.annotations.back().id;
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(document);
  // Small enough that the whole layers list is on the test screen.
  editor->window()->resize(1000, 560);
  editor->window()->move(0, 0);
  editor->window()->show();
  editor->window()->activateWindow();
  ASSERT_TRUE(processEventsUntil([&] { return editor->window()->isActiveWindow(); }, 10s));
  // The window manager frames and places the window after it is active; positions settle after that.
  processEventsUntil([] { return false; }, 700ms);
  ProjectCanvasView& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  EditorLayersTable& table = *editor->annotatePane()->views().table;
  ASSERT_EQ(table.model()->rowCount(), 3);
  const std::size_t steps = canvas.history().undoCount();

  // Selecting a layer shows its style above the list, which moves the list down: select it first.
  const QPoint first = table.viewport()->mapToGlobal(table.visualRect(table.model()->index(0, 0)).center());
  ASSERT_TRUE(testing::runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(first.x()),
                                   QString::number(first.y()), QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.selectedID() == top; }, 10s));
  processEventsUntil([] { return false; }, 300ms);
  const QPoint from = table.viewport()->mapToGlobal(table.visualRect(table.model()->index(0, 0)).center());
  const QRect last = table.visualRect(table.model()->index(2, 0));
  const QPoint to = table.viewport()->mapToGlobal(QPoint(last.center().x(), last.bottom() + 20));
  ASSERT_LT(last.bottom() + 20, table.viewport()->height()) << "room below the last row";

  ASSERT_TRUE(testing::runXdotool(testing::dragWords(from, to)));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.document().annotations.front().id == top; }, 10s));
  EXPECT_EQ(canvas.history().undoCount(), steps + 1);
  EXPECT_EQ(editor->annotatePane()->rows().back().id, top);

  editor->window()->closeNow();
  processEventsUntil([] { return false; }, 50ms);
}

}  // namespace
}  // namespace pictavo
