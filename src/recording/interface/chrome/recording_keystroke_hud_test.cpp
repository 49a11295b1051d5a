#include "recording/interface/chrome/recording_keystroke_hud.h"

#include "recording/interface/chrome/recording_chrome_window.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Keys fed in turn: (text, plain) and the text the card shows after each.
struct KeystrokeStep {
  QString text;
  bool plain;
  QString shown;
};

void expectKeystrokeSteps(const std::vector<KeystrokeStep>& steps) {
  std::optional<QString> shown;
  bool lastWasPlain = false;
  for (const KeystrokeStep& step : steps) {
    shown = RecordingKeystrokeHUD::nextText(shown, lastWasPlain, step.text, step.plain);
    lastWasPlain = step.plain;
    EXPECT_EQ(*shown, step.shown) << step.text.toStdString();
  }
}

TEST(RecordingKeystrokeHUDTest, TypingJoinsAndCombinationsReplace) {
  expectKeystrokeSteps({{"H", true, "H"}, {"E", true, "HE"}, {"L", true, "HEL"}, {"L", true, "HELL"},
                        {"O", true, "HELLO"}});
  // A combination replaces the typing; the plain key after it replaces it too, the next one joins.
  expectKeystrokeSteps({{"A", true, "A"}, {"Ctrl+S", false, "Ctrl+S"}, {"X", true, "X"}, {"Y", true, "XY"}});
  // Named keys are no typing: they replace, and the key after them starts afresh.
  expectKeystrokeSteps({{"H", true, "H"}, {"Space", false, "Space"}, {"I", true, "I"}, {"Return", false, "Return"}});
}

TEST(RecordingKeystrokeHUDTest, AShownTextOfMoreThan23CharactersStartsAgain) {
  const QString twentyThree(23, QLatin1Char('A')), twentyFour(24, QLatin1Char('A'));
  EXPECT_EQ(RecordingKeystrokeHUD::nextText(twentyThree, true, "B", true), twentyThree + "B");
  EXPECT_EQ(RecordingKeystrokeHUD::nextText(twentyFour, true, "B", true), "B");
  // A shown combination is never joined to, even when the last key was plain.
  EXPECT_EQ(RecordingKeystrokeHUD::nextText(QStringLiteral("Alt+Shift+Z"), true, "B", true), "B");
}

TEST(RecordingKeystrokeHUDTest, WindowAndCardWidthsFollowTheArea) {
  EXPECT_EQ(RecordingKeystrokeHUD::windowWidth(100), 208);
  EXPECT_EQ(RecordingKeystrokeHUD::windowWidth(2000), 608);
  EXPECT_EQ(RecordingKeystrokeHUD::cardWidth(1000, 208), 160);
  EXPECT_EQ(RecordingKeystrokeHUD::cardWidth(1000, 608), 560);
  EXPECT_EQ(RecordingKeystrokeHUD::cardWidth(10, 608), 64);
}

TEST(RecordingKeystrokeHUDTest, TheCardKeepsClearOfThePill) {
  const QRectF area(100, 200, 800, 400);
  RecordingKeystrokeHUD hud(area);
  // The card's bottom sits 24 points above the window's: 40 above the area, or 12 above the pill's card.
  hud.position(area, 200 + 50);
  EXPECT_DOUBLE_EQ(hud.window()->frame().y() + RecordingKeystrokeHUD::cardBottom, 200 + 62);
  hud.position(area, 200 + 20);
  EXPECT_DOUBLE_EQ(hud.window()->frame().y() + RecordingKeystrokeHUD::cardBottom, 200 + 40);
  hud.position(area);
  EXPECT_DOUBLE_EQ(hud.window()->frame().y() + RecordingKeystrokeHUD::cardBottom, 200 + 40);
  EXPECT_DOUBLE_EQ(hud.window()->frame().center().x(), area.center().x());
}

TEST(RecordingKeystrokeHUDTest, APauseFadesTheCardAndTheNextKeyStartsAFreshText) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  {
    RecordingKeystrokeHUD hud(QRectF(0, 0, 600, 400));
    hud.show("H", true);
    timers.advance(std::chrono::milliseconds(1000));
    hud.show("I", true);
    EXPECT_EQ(hud.text(), "HI");
    timers.advance(std::chrono::milliseconds(1399));  // each key pushes the hide back
    EXPECT_TRUE(hud.isShowing());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(hud.isShowing());
    EXPECT_EQ(hud.text(), std::nullopt);
    EXPECT_TRUE(hud.window()->isVisible());  // fading
    timers.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(hud.window()->isVisible());
    hud.show("X", true);
    EXPECT_EQ(hud.text(), "X");
    EXPECT_TRUE(hud.window()->isVisible());
    hud.close();
    EXPECT_EQ(timers.pendingCount(), 0u);
  }
  MainTimers::setShared(nullptr);
}

}  // namespace
}  // namespace pictavo
