// The editor's Beautify tab on a real display with a window manager: XTest picks a built-in preset, drags the
// padding slider in one movement and presses Ctrl+Z once: the document is back at the preset's padding.
#include "app/editor_e2e_support.h"
#include "capture/store/document_test_support.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "editor/window/editor_tab_button.h"
#include "editor/window/editor_window.h"
#include "editor/window/panes/editor_beautify_pane.h"
#include "editor/window/project_editor_controller.h"
#include "platform/testing/event_loop.h"

#include <QAction>
#include <QProcess>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace editor_beautify_e2e {

using namespace std::chrono_literals;

using testsupport::clickOnScreen;
using testsupport::runXdotool;

QPoint centreOf(const QWidget* view) { return view->mapToGlobal(view->rect().center()); }

// The slider's handle on screen.
QPoint handleOf(const QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.subControls = QStyle::SC_All;
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  return slider->mapToGlobal(handle.center());
}

TEST(EditorBeautifyEndToEnd, OneSliderDragIsUndoneByOneCtrlZ) {
  const QSize size(600, 400);
  const CaptureDocument document = testsupport::documentWith(size, QSizeF(size));
  ProjectEditorController* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(testsupport::openFiledInEditor(document, editor));
  // As the application's Edit menu does: Ctrl+Z goes to the focused widget unless it claims the key first.
  auto* menuUndo = new QAction(editor->window());
  menuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  menuUndo->setShortcutContext(Qt::ApplicationShortcut);
  editor->window()->addAction(menuUndo);

  ASSERT_TRUE(clickOnScreen(centreOf(editor->views().tabButtons[1])));
  EditorBeautifyPane* pane = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    pane = static_cast<EditorBeautifyPane*>(editor->pane(EditorInspectorTab::beautify));
    return pane && pane->isVisible();
  }, 10s));
  auto* scroll = pane->findChild<QScrollArea*>();

  // "Dark Slide": padding 80.
  EditorPillButton* preset = pane->presetButtons()[2];
  scroll->ensureWidgetVisible(preset);
  processEventsUntil([] { return false; }, 100ms);
  ASSERT_TRUE(clickOnScreen(centreOf(preset)));
  ASSERT_TRUE(processEventsUntil([&] { return editor->document().beautify && editor->document().beautify->padding == 80; }, 10s));
  EXPECT_TRUE(preset->isChosen());

  QSlider* padding = pane->paddingSlider();
  scroll->ensureWidgetVisible(padding);
  processEventsUntil([] { return false; }, 100ms);
  const QPoint from = handleOf(padding);
  QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()), QString::number(from.y()),
                   QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 8; ++i) {
    drag << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(from.x() + i * 10)
         << QString::number(from.y()) << QStringLiteral("sleep") << QStringLiteral("0.03");
  }
  drag << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(runXdotool(drag));
  ASSERT_TRUE(processEventsUntil([&] { return !padding->isSliderDown(); }, 10s));
  ASSERT_TRUE(editor->document().beautify);
  EXPECT_GT(editor->document().beautify->padding, 100);
  EXPECT_FALSE(preset->isChosen());

  ASSERT_TRUE(runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
  ASSERT_TRUE(processEventsUntil([&] { return editor->document().beautify->padding == 80; }, 10s))
      << editor->document().beautify->padding;
  EXPECT_TRUE(editor->document().beautify->enabled);
  EXPECT_EQ(padding->value(), 80 * EditorBeautifyPane::sliderSteps);
  EXPECT_TRUE(preset->isChosen());
  editor->window()->closeNow();
}

}  // namespace editor_beautify_e2e
}  // namespace
}  // namespace pictavo
