// The image editor on a real display with a window manager: a capture filed in the history opens through the
// shell as the history opens it; XTest draws an arrow and a blur and saves; ImageMagick reads what was stored;
// a picture another client put on the clipboard is pasted; a typed text takes the size typed in its field.
#include "app/editor_e2e_support.h"
#include "app/main_menu.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_window.h"
#include "editor/window/panes/annotate_pane.h"
#include "editor/window/panes/layers_table.h"
#include "editor/window/project_editor_controller.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "platform/testing/event_loop.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace editor_window_e2e {

using namespace std::chrono_literals;

using testsupport::clickOnScreen;
using testsupport::runXdotool;

// Presses the button at `from`, moves in steps to `to` and lets go, as a hand would.
bool dragOnScreen(QPoint from, QPoint to) {
  QStringList steps{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                    QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 8; ++i) {
    const QPoint at = from + (to - from) * i / 8;
    steps << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x())
          << QString::number(at.y()) << QStringLiteral("sleep") << QStringLiteral("0.03");
  }
  steps << QStringLiteral("mouseup") << QStringLiteral("1");
  return runXdotool(steps);
}

bool key(const QString& keys) { return runXdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), keys}); }

// A fine two-pixel checkerboard of two greys: any smoothing of it shows.
QImage pattern(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, ((x / 2 + y / 2) % 2) ? qRgb(210, 210, 210) : qRgb(60, 60, 60));
  return image;
}

// The file as another decoder reads it, as 8-bit RGBA.
QImage decodedByImageMagick(const std::filesystem::path& file, QSize size) {
  QProcess convert;
  convert.start(QStandardPaths::findExecutable(QStringLiteral("convert")),
                {QString::fromStdString(file.string()), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("RGBA:-")});
  processEventsUntil([&] { return convert.state() == QProcess::NotRunning; }, 60s);
  const QByteArray bytes = convert.readAllStandardOutput();
  if (bytes.size() != size.width() * size.height() * 4) return {};
  return QImage(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(), size.width() * 4,
                QImage::Format_RGBA8888)
      .copy();
}

// Image points (y up) to the screen, through the canvas's own mapping.
QPoint onScreen(ProjectCanvasView& canvas, QPointF imagePoint) {
  const QRectF widget = canvas.widgetRect(canvas.imageToView(QRectF(imagePoint, QSizeF(0, 0))));
  return canvas.mapToGlobal(widget.topLeft().toPoint());
}

TEST(EditorWindowEndToEnd, DrawSaveAndDiscardThroughTheHistory) {
  const QSize size(600, 400);
  CaptureDocument document = testsupport::documentWith(size, QSizeF(size));
  document.basePNG = testsupport::pngBytes(pattern(size.width(), size.height()));
  ProjectEditorController* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(testsupport::openFiledInEditor(document, editor));
  CaptureStore& store = CaptureStore::shared();
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(processEventsUntil([&] { return canvas.hasFocus(); }, 10s));
  ASSERT_DOUBLE_EQ(editor->zoom(), 1);

  const QPointF arrowFrom(80, 320), arrowTo(280, 260);
  ASSERT_TRUE(key(QStringLiteral("a")));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.tool() == AnnotationTool::arrow; }, 10s));
  ASSERT_TRUE(dragOnScreen(onScreen(canvas, arrowFrom), onScreen(canvas, arrowTo)));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.document().annotations.size() == 1; }, 10s));

  const QPointF blurFrom(360, 330), blurTo(540, 120);
  ASSERT_TRUE(key(QStringLiteral("b")));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.tool() == AnnotationTool::blur; }, 10s));
  ASSERT_TRUE(dragOnScreen(onScreen(canvas, blurFrom), onScreen(canvas, blurTo)));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.document().annotations.size() == 2; }, 10s));

  ASSERT_TRUE(key(QStringLiteral("ctrl+s")));
  ASSERT_TRUE(processEventsUntil([&] { return editor->views().statusLabel->text() == QStringLiteral("Saved"); }, 30s));

  // The project holds exactly the two, where they were dragged.
  const auto saved = store.document(document.id);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->annotations.size(), 2u);
  const AnnotationItem& arrow = saved->annotations[0];
  const AnnotationItem& blur = saved->annotations[1];
  EXPECT_EQ(arrow.tool, AnnotationTool::arrow);
  EXPECT_EQ(blur.tool, AnnotationTool::blur);
  auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) <= 1.0; };
  EXPECT_TRUE(near(arrow.startPoint, arrowFrom)) << arrow.startPoint.x() << "," << arrow.startPoint.y();
  EXPECT_TRUE(near(arrow.endPoint, arrowTo)) << arrow.endPoint.x() << "," << arrow.endPoint.y();
  const QRectF blurRect = blur.rect();
  EXPECT_TRUE(near(blurRect.topLeft(), QPointF(360, 120)) && near(blurRect.bottomRight(), QPointF(540, 330)))
      << blurRect.x() << "," << blurRect.y() << " " << blurRect.width() << "×" << blurRect.height();

  // Another decoder reads the history's image exactly as the editor renders the saved project.
  const QImage rendered = saved->renderImage()->convertToFormat(QImage::Format_RGBA8888);
  const QImage stored = decodedByImageMagick(store.imageURL(document.id), rendered.size());
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(stored, rendered);

  // Pixels, y down: the arrow's colour along its line; inside the blur the checkerboard is gone; elsewhere
  // nothing changed.
  const QImage original = pattern(size.width(), size.height()).convertToFormat(QImage::Format_RGBA8888);
  const QColor arrowColor = arrow.color.toQColor();
  int onLine = 0;
  for (int i = 2; i <= 8; ++i) {
    const QPointF p = arrowFrom + (arrowTo - arrowFrom) * i / 10.0;
    const QColor seen = stored.pixelColor(int(p.x()), size.height() - 1 - int(p.y()));
    if (std::abs(seen.red() - arrowColor.red()) < 24 && std::abs(seen.green() - arrowColor.green()) < 24 &&
        std::abs(seen.blue() - arrowColor.blue()) < 24)
      ++onLine;
  }
  EXPECT_GE(onLine, 6);
  double stepOriginal = 0, stepBlurred = 0;
  int count = 0;
  for (int y = size.height() - 320; y < size.height() - 130; ++y) {
    for (int x = 370; x < 530; ++x) {
      stepOriginal += std::abs(qGray(original.pixel(x, y)) - qGray(original.pixel(x + 2, y)));
      stepBlurred += std::abs(qGray(stored.pixel(x, y)) - qGray(stored.pixel(x + 2, y)));
      ++count;
    }
  }
  EXPECT_LT(stepBlurred / count, stepOriginal / count / 5);
  const QRect arrowArea = QRectF(QPointF(arrowFrom.x(), size.height() - arrowFrom.y()),
                                 QPointF(arrowTo.x(), size.height() - arrowTo.y())).normalized().toAlignedRect().adjusted(-40, -40, 40, 40);
  const QRect blurArea = QRect(360, size.height() - 330, 180, 210).adjusted(-40, -40, 40, 40);
  int changed = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (!arrowArea.contains(x, y) && !blurArea.contains(x, y) && stored.pixel(x, y) != original.pixel(x, y)) ++changed;
  EXPECT_EQ(changed, 0);

  // Another edit, a close and "Don't Save" leave the history as saved.
  ASSERT_TRUE(key(QStringLiteral("a")));
  ASSERT_TRUE(dragOnScreen(onScreen(canvas, {100, 100}), onScreen(canvas, {200, 60})));
  ASSERT_TRUE(processEventsUntil([&] { return editor->isDirty(); }, 10s));
  editor->window()->close();
  ASSERT_TRUE(processEventsUntil([&] { return editor->window()->hasSheet(); }, 10s));
  QMessageBox* sheet = editor->window()->findChild<QMessageBox*>();
  ASSERT_TRUE(processEventsUntil([&] { return sheet->isActiveWindow(); }, 10s));
  ASSERT_TRUE(key(QStringLiteral("ctrl+d")));
  ASSERT_TRUE(processEventsUntil([&] { return !ProjectEditorController::editor(document.id); }, 10s));
  const auto after = store.document(document.id);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->annotations, saved->annotations);
}

// With the application's Edit menu attached, its Ctrl+Z takes the key before the canvas sees it: the command
// must still reach the canvas's history.
TEST(EditorWindowEndToEnd, TheEditMenusUndoAndRedoReachTheCanvas) {
  const QSize size(400, 300);
  const CaptureDocument document = testsupport::documentWith(size, QSizeF(size));
  MainMenu menu;
  menu.build({});
  ProjectEditorController* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(testsupport::openFiledInEditor(document, editor));
  menu.attach(editor->window());
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(processEventsUntil([&] { return canvas.hasFocus(); }, 10s));

  ASSERT_TRUE(key(QStringLiteral("a")));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.tool() == AnnotationTool::arrow; }, 10s));
  ASSERT_TRUE(dragOnScreen(onScreen(canvas, QPointF(60, 200)), onScreen(canvas, QPointF(240, 120))));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.document().annotations.size() == 1; }, 10s));

  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  EXPECT_TRUE(processEventsUntil([&] { return canvas.document().annotations.empty(); }, 10s));
  EXPECT_TRUE(editor->views().redoButton->isEnabled());
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
  EXPECT_TRUE(processEventsUntil([&] { return canvas.document().annotations.size() == 1; }, 10s));
  editor->window()->closeNow();
}

bool typeOnScreen(const QString& text) {
  return runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text});
}

// What another client's clipboard offers, as a third one asks for it.
QStringList clipboardTargets() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5s);
  return QString::fromUtf8(xclip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Another client owns the clipboard with a PNG: one Ctrl+V in the editor, through the Edit menu as the
// application attaches it, makes it a layer.
TEST(EditorWindowEndToEnd, CtrlVPastesAPictureAnotherClientCopied) {
  const QSize size(400, 300);
  MainMenu menu;
  menu.build({});
  ProjectEditorController* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(testsupport::openFiledInEditor(testsupport::documentWith(size, QSizeF(size)), editor));
  menu.attach(editor->window());
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(processEventsUntil([&] { return canvas.hasFocus(); }, 10s));
  EditorLayersTable* layers = editor->annotatePane()->views().table;
  ASSERT_EQ(layers->layers().rowCount(), 0);

  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(20, 160, 90));
  const QString file = QDir::temp().filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(picture.save(file));
  QProcess owner;
  // In the foreground (-quiet), so that it is ours to end; by itself it serves the selection from a fork.
  owner.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file});
  ASSERT_TRUE(processEventsUntil([] { return clipboardTargets().contains(QStringLiteral("image/png")); }, 10s));

  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  EXPECT_TRUE(processEventsUntil([&] { return layers->layers().rowCount() == 1; }, 10s));
  ASSERT_EQ(canvas.document().annotations.size(), 1u);
  EXPECT_EQ(canvas.document().annotations[0].tool, AnnotationTool::image);
  EXPECT_EQ(canvas.document().annotations[0].rect().size(), QSizeF(64, 48));
  owner.kill();
  owner.waitForFinished();
  editor->window()->closeNow();
}

// A text typed, then a click on the font-size field: the field keeps the keyboard, so "24" and Return make the
// text 24 points and leave its colour as typed, where the palette keys 2 and 4 would have recoloured it.
TEST(EditorWindowEndToEnd, TheFontSizeTypedAfterATextSizesItAndKeepsItsColour) {
  const QSize size(500, 320);
  ProjectEditorController* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(testsupport::openFiledInEditor(testsupport::documentWith(size, QSizeF(size)), editor));
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(processEventsUntil([&] { return canvas.hasFocus(); }, 10s));
  ASSERT_TRUE(key(QStringLiteral("t")));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.tool() == AnnotationTool::text; }, 10s));
  ASSERT_TRUE(clickOnScreen(onScreen(canvas, {120, 200})));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.textEditor() && canvas.textEditor()->hasFocus(); }, 10s));
  ASSERT_TRUE(typeOnScreen(QStringLiteral("Hi")));
  ASSERT_TRUE(processEventsUntil([&] { return !canvas.document().annotations.empty() &&
                                              canvas.document().annotations.back().text == QStringLiteral("Hi"); }, 10s));
  const RgbaColor typedIn = canvas.document().annotations.back().color;

  QLineEdit* field = editor->annotatePane()->views().fontSizeField;
  ASSERT_TRUE(clickOnScreen(field->mapToGlobal(field->rect().center())));
  ASSERT_TRUE(processEventsUntil([&] { return !canvas.isEditingText() && field->hasFocus(); }, 10s));
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(typeOnScreen(QStringLiteral("24")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  EXPECT_TRUE(processEventsUntil([&] { return canvas.document().annotations.back().resolvedFontSize() == 24; }, 10s));
  const AnnotationItem& text = canvas.document().annotations.back();
  EXPECT_EQ(text.text, QStringLiteral("Hi"));
  EXPECT_EQ(text.color, typedIn);
  EXPECT_EQ(canvas.history().undoCount(), 2u);  // "Text", then "Font Size"
  editor->window()->closeNow();
}

}  // namespace editor_window_e2e
}  // namespace
}  // namespace pictavo
