// Pictures of the editor window on each inspector tab and in crop mode, light and dark, for people to look at.
#include "app/test_pictures.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/theme/theme_color.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// A window-like capture: a title strip and lines of "text" on white.
CaptureDocument pictureDocument() {
  QImage image(1280, 800, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.fillRect(0, 0, 1280, 48, QColor(0x3A6EA5));
  for (int line = 0; line < 14; ++line) {
    painter.fillRect(64, 96 + line * 44, 420 + (line * 97) % 640, 14, QColor(0x55, 0x5B, 0x66));
  }
  painter.end();
  CaptureDocument document = testsupport::editorDocument({1280, 800});
  document.basePNG = testsupport::pngBytes(image);
  document.title = QStringLiteral("Release notes");
  return document;
}

TEST(EditorWindowPictures, EachTabAndCropLightAndDark) {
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
        {"crop",
         [](ProjectEditorController& e) {
           e.selectTab(EditorInspectorTab::annotate);
           e.canvas().setCropping(true);
           e.refreshControls();
         }},
    };
    for (const State& state : states) {
      ProjectEditorController* editor = ProjectEditorController::openUnsaved(pictureDocument());
      editor->window()->resize(1200, 780);
      state.set(*editor);
      processEventsUntil([] { return false; }, 300ms);
      const QString path =
          testing::picturePath(QStringLiteral("editor-window-%1-%2.png").arg(QLatin1String(state.name), appearance));
      EXPECT_TRUE(editor->window()->grab().toImage().save(path)) << path.toStdString();
      editor->window()->closeNow();
      processEventsUntil([] { return false; }, 20ms);
    }
  }
}

}  // namespace
}  // namespace pictavo
