#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"

#include "foundation/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

const DetectedWindow notesWindow{7, QStringLiteral("Editor"), QStringLiteral("notes.txt"), QRectF(100, 100, 600, 400)};

KeyEvent key(CanvasKey k, std::uint64_t flags = 0) { return KeyEvent{k, {}, 0, flags}; }
KeyEvent typed(const char* characters, std::uint32_t nativeKeyCode = 0, std::uint64_t flags = 0) {
  return KeyEvent{CanvasKey::other, QString::fromUtf8(characters), nativeKeyCode, flags};
}

class CanvasKeyboardTest : public SessionSettingsFixture {
 protected:
  CanvasKeyboardTest() {
    canvas_.setDelegate(&delegate_);
    QImage image(2880, 1800, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(0, 0, QColor(31, 91, 255));  // the top-left pixel
    canvas_.provideScreenImage(image);
  }
  void lockArea() {
    canvas_.mouseDown({QPointF(200, 200)});
    canvas_.mouseDragged({QPointF(600, 500)});
    canvas_.mouseUp({QPointF(600, 500)});
  }

  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{QImage(), {notesWindow}, CaptureMode::area, settings_, QSizeF(1440, 900),
                                chrome_.chrome()};
};

TEST(ShortcutCharacterTest, LettersFallBackToTheirUSKey) {
  struct Row {
    const char* characters;
    std::uint32_t nativeKeyCode;
    std::optional<QChar> expected;
  };
  const Row rows[] = {
      {"R", 27, u'r'},        {"к", 27, u'r'},  // a Cyrillic layout: the key where "r" is
      {"ф", 38, u'a'},        {"я", 52, u'z'},   {"[", 34, u'['},
      {"3", 12, u'3'},        {"é", 99, std::nullopt}, {"", 0, std::nullopt},
      {"ab", 38, u'a'},  // more than one character: the key decides
  };
  for (const auto& row : rows) {
    EXPECT_EQ(shortcutCharacter(typed(row.characters, row.nativeKeyCode)), row.expected) << row.characters;
  }
}

TEST_F(CanvasKeyboardTest, ReturnFinishesAndShiftSkipsBeautify) {
  canvas_.keyDown(key(CanvasKey::returnKey));  // nothing selected, nothing hovered
  EXPECT_TRUE(delegate_.reported().isEmpty());
  lockArea();
  canvas_.keyDown(key(CanvasKey::returnKey, CanvasModifier::shift));
  EXPECT_TRUE(delegate_.selection->skipsAutoBeautify);
  canvas_.keyDown(key(CanvasKey::enter));
  EXPECT_FALSE(delegate_.selection->skipsAutoBeautify);
  EXPECT_EQ(delegate_.reported(), (QStringList{"finish", "finish"}));
}

TEST_F(CanvasKeyboardTest, ReturnInTextModeRecognisesTheHoveredWindow) {
  canvas_.selectMode(CaptureMode::text);
  canvas_.pointerMoved(QPointF(300, 300));
  delegate_.calls.clear();
  canvas_.keyDown(key(CanvasKey::returnKey));
  EXPECT_EQ(delegate_.reported(), QStringList{"text"});
  EXPECT_EQ(delegate_.selection->logicalSize, QSizeF(600, 400));
}

TEST_F(CanvasKeyboardTest, EscapeCommitsTextBeforeCancelling) {
  canvas_.beginTextEditing(0, true, std::nullopt, false, QPointF(300, 300));
  canvas_.keyDown(key(CanvasKey::escape));
  EXPECT_EQ(chrome_.textCommits, 1);
  EXPECT_TRUE(delegate_.reported().isEmpty());
  canvas_.keyDown(key(CanvasKey::escape));
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(CanvasKeyboardTest, ArrowsMoveByOneOrTenPoints) {
  lockArea();
  canvas_.keyDown(key(CanvasKey::up));
  canvas_.keyDown(key(CanvasKey::left, CanvasModifier::shift));
  EXPECT_EQ(canvas_.selectionRect(), QRectF(190, 201, 400, 300));
}

TEST_F(CanvasKeyboardTest, LettersPickToolsUnderAnyLayout) {
  lockArea();
  canvas_.keyDown(typed("к", 27));
  EXPECT_EQ(chrome_.tool, AnnotationTool::rectangle);
  canvas_.keyDown(typed("a", 38));
  EXPECT_EQ(chrome_.tool, AnnotationTool::arrow);
  canvas_.keyDown(typed("a", 38, CanvasModifier::option));  // modified: not the canvas's
  EXPECT_EQ(chrome_.passedKeys, 1);
}

TEST_F(CanvasKeyboardTest, PaletteDigits) {
  lockArea();
  canvas_.keyDown(typed("1"));
  EXPECT_EQ(chrome_.selectedColor, Theme::annotationPalette()[0].color);
  EXPECT_EQ(chrome_.announcements, QStringList{Theme::annotationPalette()[0].name});
  canvas_.keyDown(typed("8"));
  canvas_.keyDown(typed("0"));
  EXPECT_EQ(chrome_.passedKeys, 2);
  chrome_.shownStyleTool = AnnotationTool::blur;
  canvas_.keyDown(typed("3"));
  EXPECT_EQ(chrome_.beeps, 1);
}

TEST_F(CanvasKeyboardTest, SizeAndStrengthStepsBeepAtTheirEnds) {
  lockArea();
  chrome_.size = StrokeSize::large;
  canvas_.keyDown(typed("]"));
  EXPECT_EQ(chrome_.beeps, 1);
  canvas_.keyDown(typed("["));
  EXPECT_EQ(chrome_.size, StrokeSize::medium);
  chrome_.offersSizes = false;
  chrome_.offersStrength = true;
  chrome_.barStrength = RedactionStrength::light;
  canvas_.keyDown(typed("["));
  EXPECT_EQ(chrome_.beeps, 2);
  canvas_.keyDown(typed("]"));
  EXPECT_EQ(chrome_.barStrength, RedactionStrength::medium);
}

TEST_F(CanvasKeyboardTest, CommandKeys) {
  canvas_.keyDown(typed("s", 39, CanvasModifier::command));  // not locked: not the canvas's
  EXPECT_TRUE(delegate_.reported().isEmpty());
  lockArea();
  canvas_.setAnnotations({AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small,
                                         QPointF(250, 250), QPointF(300, 300))});
  canvas_.setSelectedAnnotationID(canvas_.annotations().at(0).id);
  canvas_.keyDown(typed("d", 40, CanvasModifier::command));
  EXPECT_EQ(canvas_.annotations().count(), 2u);
  EXPECT_FALSE(canvas_.handleCommandKey(typed("z", 52, CanvasModifier::command | CanvasModifier::option)));
  canvas_.keyDown(typed("z", 52, CanvasModifier::command));
  EXPECT_EQ(canvas_.annotations().count(), 1u);
  canvas_.keyDown(typed("z", 52, CanvasModifier::command | CanvasModifier::shift));
  EXPECT_EQ(canvas_.annotations().count(), 2u);
  canvas_.keyDown(typed("ы", 39, CanvasModifier::command));  // the "s" key under a Cyrillic layout
  EXPECT_EQ(delegate_.reported(), QStringList{"save"});
}

TEST_F(CanvasKeyboardTest, ShiftPressesCycleTheColourFormat) {
  canvas_.pointerMoved(QPointF(700, 450));
  for (int expected : {1, 2, 0}) {
    canvas_.flagsChanged(key(CanvasKey::leftShift, CanvasModifier::shift));
    canvas_.flagsChanged(key(CanvasKey::leftShift));  // the release changes nothing
    EXPECT_EQ(canvas_.colorFormat(), expected);
  }
  EXPECT_EQ(settings_.colorFormat(), 0);
}

TEST_F(CanvasKeyboardTest, CopyingAColourKeepsItsTextFor1Point4Seconds) {
  canvas_.pointerMoved(QPointF(0, 900));  // the top-left corner
  canvas_.keyDown(typed("c", 54));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#1F5BFF"));
  EXPECT_EQ(canvas_.copiedText(), QStringLiteral("#1F5BFF"));
  chrome_.advance(1000ms);
  canvas_.keyDown(typed("c", 54));
  chrome_.advance(1000ms);
  EXPECT_TRUE(canvas_.copiedText());
  chrome_.advance(400ms);
  EXPECT_FALSE(canvas_.copiedText());
  EXPECT_EQ(settings_.recentColors().value(0), QStringLiteral("#1F5BFF"));
  EXPECT_FALSE(delegate_.calls.contains(QStringLiteral("cancel")));  // copying alone does not end the session
}

TEST_F(CanvasKeyboardTest, PickingInColourModeCopiesAndEnds) {
  canvas_.selectMode(CaptureMode::colorPicker);
  settings_.setColorFormat(2);
  FakeCanvasChrome other;
  RecordingCanvasDelegate otherDelegate;
  QImage red(100, 100, QImage::Format_RGB32);
  red.fill(Qt::red);
  ScreenshotCanvasModel picker(QImage(), {}, CaptureMode::colorPicker, settings_, QSizeF(100, 100), other.chrome());
  picker.setDelegate(&otherDelegate);
  picker.awaitScreenImage(1);
  picker.mouseDown({QPointF(99.5, 0.2)});  // before the image: carried out once it arrives
  EXPECT_TRUE(otherDelegate.reported().isEmpty());
  picker.provideScreenImage(red);
  EXPECT_EQ(otherDelegate.reported(), QStringList{"cancel"});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hsl(0, 100%, 50%)"));
  EXPECT_EQ(settings_.recentColors().value(0), QStringLiteral("#FF0000"));
  EXPECT_EQ(other.toasts, QStringList{"Copied hsl(0, 100%, 50%) | eyedropper"});
}

// The pointer was over the overlay before its picture came: the loupe shows where it rests once the picture
// is there, not only after the pointer moves.
TEST_F(CanvasKeyboardTest, ThePickersLoupeShowsAtTheRestingPointerOnceThePictureArrives) {
  FakeCanvasChrome chrome;
  QImage green(100, 100, QImage::Format_RGB32);
  green.fill(QColor(40, 160, 60));
  ScreenshotCanvasModel picker(QImage(), {}, CaptureMode::colorPicker, settings_, QSizeF(100, 100), chrome.chrome());
  picker.awaitScreenImage(1);
  picker.setMouseInside(true);
  picker.pointerMoved(QPointF(30, 40));
  EXPECT_FALSE(picker.overlayFeedback()->loupeOrigin);
  const int before = chrome.overlayUpdates;
  picker.provideScreenImage(green);
  EXPECT_GT(chrome.overlayUpdates, before);
  const auto feedback = picker.overlayFeedback();
  ASSERT_TRUE(feedback->loupeOrigin);
  EXPECT_EQ(feedback->loupePixel, picker.pixel(QPointF(30, 40)));
}

}  // namespace
}  // namespace pictavo
