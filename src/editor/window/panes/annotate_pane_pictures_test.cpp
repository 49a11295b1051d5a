// Pictures of the editor with its annotate pane in the states people meet most, light and dark; and the
// pane following the window's tool strip.
#include "app/test_pictures.h"
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/panes/annotate_pane.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"

#include <gtest/gtest.h>


namespace pictavo {
namespace {

using namespace std::chrono_literals;

CaptureDocument paneDocument() {
  CaptureDocument document = testsupport::releaseNotesDocument();
  const auto add = [&](AnnotationTool tool, QRectF rect, unsigned rgb) {
    document.annotations.emplace_back(tool, RgbaColor::fromRgb(rgb), StrokeSize::medium, rect.topLeft(), rect.bottomRight());
  };
  add(AnnotationTool::rectangle, {60, 500, 400, 160}, 0xE5484D);
  add(AnnotationTool::arrow, {700, 300, 200, 200}, 0x0A84FF);
  AnnotationItem::Options step;
  step.stepNumber = 1;
  document.annotations.emplace_back(AnnotationTool::step, RgbaColor::fromRgb(0x30A46C), StrokeSize::medium,
                                    QPointF(900, 600), QPointF(900, 600), step);
  return document;
}

ProjectCanvasView& editingCanvas(ProjectEditorController& editor) {
  return static_cast<EditingCanvas&>(editor.canvas()).canvas();
}

TEST(AnnotatePanePictures, EachStateLightAndDark) {
  const testsupport::KeptAppearance keptAppearance;
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  struct State {
    const char* name;
    std::function<void(ProjectCanvasView&)> set;
  };
  const State states[] = {
      {"nothing-selected", [](ProjectCanvasView&) {}},
      {"text-tool", [](ProjectCanvasView& c) { c.setTool(AnnotationTool::text); }},
      {"mosaic-rectangle",
       [](ProjectCanvasView& c) {
         c.setTool(AnnotationTool::mosaic);
         c.applyStyle({.mosaic = MosaicShape::rectangle});
       }},
      {"crop", [](ProjectCanvasView& c) { c.setCropping(true); }},
      {"favorites-and-recents",
       [](ProjectCanvasView& c) {
         QStringList favorites;
         QStringList recents;
         for (int i = 0; i < 8; ++i) favorites << QColor::fromHsv(i * 45, 200, 220).name().toUpper();
         for (int i = 0; i < 12; ++i) recents << QColor::fromHsv(i * 30 + 10, 120, 160).name().toUpper();
         AppSettings::shared().setFavoriteColors(favorites);
         AppSettings::shared().setRecentColors(recents);
         c.select(c.document().annotations.front().id);
       }},
  };
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    for (const State& state : states) {
      AppSettings::shared().setFavoriteColors({});
      AppSettings::shared().setRecentColors({});
      ProjectEditorController* editor = ProjectEditorController::openUnsaved(paneDocument());
      editor->window()->resize(1200, 780);
      state.set(editingCanvas(*editor));
      editor->refreshControls();
      editor->annotatePane()->refresh();
      processEventsUntil([] { return false; }, 300ms);
      const QString path = testing::picturePath(
          QStringLiteral("editor-pane-%1-%2.png").arg(QLatin1String(state.name), dark ? "dark" : "light"));
      EXPECT_TRUE(editor->window()->grab().toImage().save(path)) << path.toStdString();
      editor->window()->closeNow();
      processEventsUntil([] { return false; }, 20ms);
    }
  }
}

TEST(AnnotatePaneInEditor, EveryToolsStyleReadsInBothAppearances) {
  const testsupport::KeptAppearance keptAppearance;
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    for (const AnnotationTool tool : allCases<AnnotationTool>()) {
      ProjectEditorController* editor = ProjectEditorController::openUnsaved(paneDocument());
      editingCanvas(*editor).setTool(tool);
      editor->refreshControls();
      editor->annotatePane()->refresh();
      EXPECT_EQ(contrastProblems(editor->annotatePane()).join(u'\n').toStdString(), "")
          << "dark " << dark << ", tool " << rawValue(tool);
      editor->window()->closeNow();
    }
  }
}

TEST(AnnotatePaneInEditor, ThePaneFollowsTheToolStripAndTheCanvas) {
  ProjectEditorController* editor = ProjectEditorController::openUnsaved(paneDocument());
  EditorAnnotatePane* pane = editor->annotatePane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(editor->pane(EditorInspectorTab::annotate), pane);
  editor->views().toolButtons.at(static_cast<int>(rawValue(AnnotationTool::text)))->click();
  EXPECT_EQ(pane->views().titleLabel->text(), QStringLiteral("Text"));
  editor->views().cropButton->click();
  EXPECT_EQ(pane->views().titleLabel->text(), QStringLiteral("Crop"));
  EXPECT_TRUE(pane->isPartShown(EditorAnnotatePane::Part::crop));
  editor->views().selectButton->click();
  EXPECT_EQ(pane->views().titleLabel->text(), QStringLiteral("Style"));
  // An undo from the window reaches the pane's layers too.
  const std::size_t layers = pane->rows().size();
  editingCanvas(*editor).select(pane->rows().front().id);
  pane->deleteSelection();
  EXPECT_EQ(pane->rows().size(), layers - 1);
  editor->views().undoButton->click();
  EXPECT_EQ(pane->rows().size(), layers);
  editor->window()->closeNow();
  processEventsUntil([] { return false; }, 20ms);
}

}  // namespace
}  // namespace pictavo
