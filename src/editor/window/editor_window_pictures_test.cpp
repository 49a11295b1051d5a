// Pictures of the editor window on each inspector tab and in crop mode, light and dark, for people to look at.
#include "app/test_pictures.h"
#include "editor/window/editor_test_support.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/theme/theme_color.h"
#include "platform/testing/event_loop.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>


namespace pictavo {
namespace {

using namespace std::chrono_literals;


TEST(EditorWindowPictures, EachTabAndCropLightAndDark) {
  const testsupport::KeptAppearance keptAppearance;
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
    struct State {
      const char* name;
      std::function<void(ProjectEditorController&)> set;
    };
    const State states[] = {
        {"annotate", [](ProjectEditorController& e) { e.selectTab(EditorInspectorTab::annotate); }},
        {"beautify", [](ProjectEditorController& e) { e.selectTab(EditorInspectorTab::beautify); }},
        {"info", [](ProjectEditorController& e) { e.selectTab(EditorInspectorTab::info); }},
        {"zoomed", [](ProjectEditorController& e) { e.zoomActualSize(); }},
        {"crop",
         [](ProjectEditorController& e) {
           e.selectTab(EditorInspectorTab::annotate);
           e.canvas().setCropping(true);
           e.refreshControls();
         }},
    };
    for (const State& state : states) {
      ProjectEditorController* editor = ProjectEditorController::openUnsaved(testsupport::releaseNotesDocument());
      editor->window()->resize(1200, 780);
      state.set(*editor);
      processEventsUntil([] { return false; }, 300ms);
      EXPECT_EQ(accessibilityProblems(editor->window()).join(u'\n').toStdString(), "") << state.name;
      const QString path =
          testing::picturePath(QStringLiteral("editor-window-%1-%2.png").arg(QLatin1String(state.name), appearance));
      EXPECT_TRUE(editor->window()->grab().toImage().save(path)) << path.toStdString();
      editor->window()->closeNow();
      processEventsUntil([] { return false; }, 20ms);
    }
  }
}

// The desktop's appearance changes while the editor is open: every text it paints reads in the new one, the
// zoom readout as well.
TEST(EditorWindowPictures, TextReadsAfterTheAppearanceChangesWhileOpen) {
  const testsupport::KeptAppearance keptAppearance;
  for (const bool dark : {true, false}) {
    SystemAppearance::setCurrent({.dark = !dark, .reduceMotion = true});
    ProjectEditorController* editor = ProjectEditorController::openUnsaved(testsupport::releaseNotesDocument());
    editor->window()->resize(1200, 780);
    processEventsUntil([] { return false; }, 200ms);
    // As the desktop's appearance watch does: the new appearance, then a redraw.
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
    processEventsUntil([] { return false; }, 100ms);
    const QImage picture = editor->window()->grab().toImage();
    const auto* readOut = editor->window()->findChild<QAbstractButton*>(QStringLiteral("editor.zoom.reset"));
    ASSERT_NE(readOut, nullptr);
    const QRect area(readOut->mapTo(editor->window(), QPoint()) * picture.devicePixelRatio(),
                     readOut->size() * picture.devicePixelRatio());
    const std::optional<double> contrast = paintedTextContrast(picture, area);
    ASSERT_TRUE(contrast) << "dark " << dark;
    EXPECT_GE(*contrast, 4.5) << "dark " << dark;
    EXPECT_EQ(contrastProblems(editor->window()).join(u'\n').toStdString(), "") << "dark " << dark;
    editor->window()->closeNow();
    processEventsUntil([] { return false; }, 20ms);
  }
}

}  // namespace
}  // namespace pictavo
