#include "capture/store/capture_work.h"
#include "editor/canvas/canvas_test_support.h"
#include "foundation/theme/theme.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <functional>

namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::pressKey;
using testsupport::rectangleAt;

struct Fixture {
  std::unique_ptr<ProjectCanvasView> canvas = canvasOver();
  AnnotationItem box = rectangleAt(QRectF(100, 100, 50, 50), AnnotationTool::arrow);
  AnnotationItem text{AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {200, 200}, {200, 200},
                      AnnotationItem::Options{.text = QStringLiteral("Hi")}};
  int saves = 0, copies = 0, beeps = 0;
  QMimeData clipboard;
  std::function<void()> releaseWork = [] {};
  Fixture() {
    canvas->onSave = [this] { ++saves; };
    canvas->onCopy = [this] { ++copies; };
    canvas->beep = [this] { ++beeps; };
    canvas->clipboardData = [this] { return &clipboard; };
    canvas->addSpokenLabel(box, QStringLiteral("Add"));
    canvas->addSpokenLabel(text, QStringLiteral("Add"));
  }
  ~Fixture() {
    releaseWork();
    processEventsUntil([] { return CaptureWork::pendingCount() == 0; });
  }
  const AnnotationItem& at(int i) const { return canvas->document().annotations[std::size_t(i)]; }
  void copyPicture() {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    clipboard.setData(QStringLiteral("image/png"), testsupport::pngBytes(picture));
  }
  // Nothing was added and the refusal was heard.
  bool refusedPaste() const { return beeps == 1 && canvas->document().annotations.size() == 2 && canvas->history().undoCount() == 2; }
};

struct KeyCase {
  const char* name;
  std::function<void(Fixture&)> setUp;
  int key;
  Qt::KeyboardModifiers modifiers;
  std::function<bool(Fixture&)> check;
};

TEST(CanvasKeys, KeyMap) {
  const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
  auto none = [](Fixture&) {};
  auto selectBox = [](Fixture& f) { f.canvas->select(f.box.id); };
  const KeyCase cases[] = {
      {"save", none, Qt::Key_S, cmd | Qt::ShiftModifier, [](Fixture& f) { return f.saves == 1; }},
      {"copy", none, Qt::Key_C, cmd, [](Fixture& f) { return f.copies == 1 && !f.canvas->isCropping(); }},
      {"undo", none, Qt::Key_Z, cmd, [](Fixture& f) { return f.canvas->document().annotations.size() == 1; }},
      {"redo", [](Fixture& f) { f.canvas->undo(); }, Qt::Key_Z, cmd | Qt::ShiftModifier,
       [](Fixture& f) { return f.canvas->document().annotations.size() == 2; }},
      {"duplicate", selectBox, Qt::Key_D, cmd, [](Fixture& f) { return f.canvas->document().annotations.size() == 3; }},
      {"duplicate needs exactly command", selectBox, Qt::Key_D, cmd | Qt::AltModifier,
       [](Fixture& f) { return f.canvas->document().annotations.size() == 2; }},
      {"turn right", none, Qt::Key_R, cmd, [](Fixture& f) { return f.canvas->document().logicalSize == QSizeF(300, 400); }},
      {"turn left", none, Qt::Key_L, cmd, [](Fixture& f) { return f.canvas->document().logicalSize == QSizeF(300, 400); }},
      {"return leaves crop mode", [](Fixture& f) { f.canvas->setCropping(true); }, Qt::Key_Return, {},
       [](Fixture& f) { return !f.canvas->isCropping(); }},
      {"return edits the selected text", [](Fixture& f) { f.canvas->select(f.text.id); }, Qt::Key_Enter, {},
       [](Fixture& f) { return f.canvas->isEditingText(); }},
      {"delete in crop mode removes the crop", [](Fixture& f) { f.canvas->setCrop(QRectF(0, 0, 100, 100)); f.canvas->setCropping(true); },
       Qt::Key_Backspace, cmd, [](Fixture& f) { return !f.canvas->document().crop && f.canvas->isCropping(); }},
      {"delete", selectBox, Qt::Key_Delete, {}, [](Fixture& f) { return f.canvas->document().annotations.size() == 1; }},
      {"escape leaves crop mode", [](Fixture& f) { f.canvas->setCropping(true); }, Qt::Key_Escape, {},
       [](Fixture& f) { return !f.canvas->isCropping(); }},
      {"escape deselects", selectBox, Qt::Key_Escape, {}, [](Fixture& f) { return !f.canvas->selectedID(); }},
      {"escape drops the tool", [](Fixture& f) { f.canvas->setTool(AnnotationTool::rectangle); }, Qt::Key_Escape, {},
       [](Fixture& f) { return !f.canvas->tool(); }},
      {"shift up nudges by ten", selectBox, Qt::Key_Up, Qt::ShiftModifier,
       [](Fixture& f) { return f.at(0).startPoint == f.box.startPoint + QPointF(0, 10) && f.canvas->history().undoActionName() == "Move"; }},
      {"command left nudges by one", selectBox, Qt::Key_Left, cmd,
       [](Fixture& f) { return f.at(0).startPoint == f.box.startPoint + QPointF(-1, 0); }},
      {"v picks the selection", [](Fixture& f) { f.canvas->setCropping(true); }, Qt::Key_V, {},
       [](Fixture& f) { return !f.canvas->isCropping() && !f.canvas->tool(); }},
      {"c enters crop mode", none, Qt::Key_C, {}, [](Fixture& f) { return f.canvas->isCropping(); }},
      {"shift t picks text", none, Qt::Key_T, Qt::ShiftModifier, [](Fixture& f) { return f.canvas->tool() == AnnotationTool::text; }},
      {"l picks the line", none, Qt::Key_L, {}, [](Fixture& f) { return f.canvas->tool() == AnnotationTool::line; }},
      {"7 picks black", none, Qt::Key_7, {}, [](Fixture& f) { return f.canvas->color() == Theme::annotationPalette()[6].color; }},
      {"] steps the size", selectBox, Qt::Key_BracketRight, {}, [](Fixture& f) { return f.at(0).size == StrokeSize::large; }},
      {"paste a picture", [](Fixture& f) { f.copyPicture(); }, Qt::Key_V, cmd,
       [](Fixture& f) {
         return f.canvas->document().annotations.size() == 3 && f.at(2).tool == AnnotationTool::image &&
                f.canvas->history().undoCount() == 3 && f.canvas->history().undoActionName() == "Add Image" && f.beeps == 0;
       }},
      {"paste words", [](Fixture& f) { f.clipboard.setText(QStringLiteral("words")); }, Qt::Key_V, cmd,
       [](Fixture& f) { return f.refusedPaste(); }},
      {"paste during a turn",
       [](Fixture& f) {
         f.copyPicture();
         f.releaseWork = CaptureWork::hold();  // the turn waits on the queue
         f.canvas->turnImage(ImageTurn::right);
       },
       Qt::Key_V, cmd, [](Fixture& f) { return f.canvas->isTurning() && f.refusedPaste(); }},
  };
  for (const KeyCase& c : cases) {
    Fixture f;
    c.setUp(f);
    pressKey(*f.canvas, c.key, c.modifiers);
    EXPECT_TRUE(c.check(f)) << c.name;
  }
}

TEST(CanvasKeys, UnusedKeysReachTheParent) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {{"alt t", Qt::Key_T, Qt::AltModifier}, {"control t", Qt::Key_T, Qt::MetaModifier},
                        {"8", Qt::Key_8, {}},                    {"0", Qt::Key_0, {}},
                        {"up with nothing selected", Qt::Key_Up, {}},
                        {"return with no text selected", Qt::Key_Return, {}}};
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_FALSE(f.canvas->handleKey(c.key, c.modifiers, {})) << c.name;
    EXPECT_FALSE(f.canvas->tool().has_value()) << c.name;
    EXPECT_EQ(f.canvas->history().undoCount(), 2u) << c.name;
  }
}

}  // namespace
}  // namespace pictavo
