// Pictures of the Beautify pane beside its canvas, light and dark, for people to look at.
#include "app/test_pictures.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/panes/editor_beautify_pane.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

CaptureDocument beautifyPictureDocument() {
  CaptureDocument document = testsupport::releaseNotesDocument();
  document.windowShadow = WindowShadow{QRectF(0, 0, 1280, 800), 10, true};
  return document;
}

QImage sunsetPicture() {
  QImage image(900, 600, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 600);
  sky.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
  sky.setColorAt(0.6, QColor(0xF2, 0x8C, 0x52));
  sky.setColorAt(1, QColor(0x6B, 0x2E, 0x1F));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xFF, 0xD8, 0x6B));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(450, 380), 90, 90);
  return image;
}

TEST(EditorBeautifyPanePictures, OffWithPresetsAndWithAPictureLightAndDark) {
  const testsupport::KeptAppearance keptAppearance;
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  std::vector<BeautifyPreset> saved{{QStringLiteral("Team slides"), BeautifyPreset::builtIn()[0].style},
                                    {QStringLiteral("A rather long preset name for the docs"), BeautifyStyle()}};
  AppSettings::shared().setBeautifyPresets(std::span<const BeautifyPreset>(saved));
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
    struct State {
      const char* name;
      std::function<void(EditorBeautifyPane&)> set;
      std::optional<QByteArray> heldPicture = std::nullopt;  // a picture the document's style already holds
    };
    const State states[] = {
        {"off", [](EditorBeautifyPane&) {}},
        {"presets", [](EditorBeautifyPane& pane) { pane.presetChosen(2); }},
        {"picture", [](EditorBeautifyPane& pane) { pane.applyBackgroundPicture(sunsetPicture()); }},
        {"damaged-picture", [](EditorBeautifyPane&) {}, QByteArray("\x89PNG\r\n\x1a\ndamaged")},
    };
    for (const State& state : states) {
      CaptureDocument document = beautifyPictureDocument();
      if (state.heldPicture) {
        BeautifyStyle style;
        style.image = *state.heldPicture;
        document.beautify = style;
      }
      ProjectEditorController* editor = ProjectEditorController::openUnsaved(document);
      editor->window()->resize(1200, 780);
      editor->selectTab(EditorInspectorTab::beautify);
      auto* pane = static_cast<EditorBeautifyPane*>(editor->pane(EditorInspectorTab::beautify));
      ASSERT_TRUE(pane);
      state.set(*pane);
      processEventsUntil([] { return false; }, 300ms);
      // The presets sit at the foot of the pane.
      if (QLatin1String(state.name) == QLatin1String("presets")) {
        QScrollBar* scroller = pane->findChild<QScrollArea*>()->verticalScrollBar();
        scroller->setValue(scroller->maximum());
        processEventsUntil([] { return false; }, 50ms);
      }
      const QStringList problems = layoutProblems(pane);
      EXPECT_TRUE(problems.isEmpty()) << state.name << "\n" << problems.join(QLatin1Char('\n')).toStdString();
      const QString path = testing::picturePath(
          QStringLiteral("editor-pane-beautify-%1-%2.png").arg(QLatin1String(state.name), appearance));
      EXPECT_TRUE(editor->window()->grab().toImage().save(path)) << path.toStdString();
      editor->window()->closeNow();
      processEventsUntil([] { return false; }, 20ms);
    }
  }
}

}  // namespace
}  // namespace pictavo
